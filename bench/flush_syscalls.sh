#!/usr/bin/env bash
# System calls per chunk of a default reception (an fdatasync after each chunk), counted over
# all of the receiver's threads with strace -f -c, onto tmpfs and onto a disk, side by side.
#   bench/flush_syscalls.sh [halvik-cli] [MiB] [tmpfs folder] [disk folder] [rounds]
set -euo pipefail
cli=${1:-build/cli/halvik-cli}
mib=${2:-16}
tmpfs_dir=${3:-/dev/shm}
disk_dir=${4:-/var/tmp}
rounds=${5:-3}
command -v strace >/dev/null || { echo "needs strace" >&2; exit 2; }

work=$(mktemp -d "$tmpfs_dir/halvik-syscalls.XXXXXX")
trap 'rm -rf "$work" "$disk_dir"/halvik-syscalls-target.*' EXIT
mkdir -p "$work/config"
head -c "$((mib << 20))" /dev/urandom >"$work/source"
chunks=$(((mib << 20) / 4096))

# One reception under strace; prints the total of system calls per chunk.
count() {
  local target=$1 out=$work/strace.txt
  local rport=$((20000 + RANDOM % 20000)) sport=$((40000 + RANDOM % 20000))
  XDG_CONFIG_HOME=$work/config strace -f -c -o "$out" \
    "$cli" receive "$target" --port "$rport" --from "127.0.0.1:$sport" >/dev/null 2>&1 &
  local receiver=$!
  # The receiver listens once its own number is out; strace makes its start slow.
  for _ in $(seq 100); do
    ss -ltn "sport = :$rport" | grep -q LISTEN && break
    sleep 0.05
  done
  XDG_CONFIG_HOME=$work/config "$cli" send "$work/source" --port "$sport" \
    --to "127.0.0.1:$rport" >/dev/null 2>&1
  wait "$receiver"
  cmp -s "$work/source" "$target" || { echo "the target differs" >&2; exit 1; }
  rm -f "$target"
  awk -v chunks="$chunks" '$NF == "total" { printf "%.2f", $(NF-2) / chunks }' "$out"
}

echo "halvik-cli receive, $mib MiB ($chunks chunks), default settings; system calls per chunk"
echo "round  tmpfs ($tmpfs_dir)  disk ($disk_dir)  difference"
for round in $(seq "$rounds"); do
  on_tmpfs=$(count "$work/target")
  on_disk=$(count "$disk_dir/halvik-syscalls-target.$$")
  printf "%5d  %14s  %16s  %10.2f\n" "$round" "$on_tmpfs" "$on_disk" \
    "$(echo "$on_disk - $on_tmpfs" | bc -l)"
done
