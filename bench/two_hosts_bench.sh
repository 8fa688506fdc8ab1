#!/usr/bin/env bash
# Throughput between two hosts with a real round trip: halvik-cli with 1, 64 and 1024 chunks
# in flight against a plain TCP stream over the same link, at several added delays.
#
# The hosts are network namespaces on a bridge, with a vde hub and a wire filter on each
# host's link to make the delay (this kernel has no netem); everything the benchmark makes
# is removed when it ends, also on failure or Ctrl-C, and the one machine-wide setting it
# raises while the link starts (net.core.wmem_default) is put back. Needs root and the
# packages vde-switch, vde-wirefilter, iputils-ping and netcat-openbsd.
#
# usage: bench/two_hosts_bench.sh [BUILD_DIR]
#   DELAYS="0 1 5"    wire filter delay per host and direction, ms (1: ~5 ms, 5: ~20 ms RTT)
#   WINDOWS="1 64 1024"
#   BARE="64"         also a bare sender and receiver of the same protocol (no keystream, plain
#                     system calls) with these windows: what the link allows any program
#   ROUNDS=3          every contender once per round, side by side
#   SECONDS_EACH=10   the size of each file is chosen to take about this long
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
cli=$build/cli/halvik-cli
sides=$build/bench/halvik_cli_bench
delays=${DELAYS:-0 1 5}
windows=${WINDOWS:-1 64 1024}
bare=${BARE-64}
rounds=${ROUNDS:-3}
seconds_each=${SECONDS_EACH:-10}
for program in "$cli" "$sides"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
done
for tool in vde_switch wirefilter ping nc ip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

tag=hv$$
alpha=${tag}a
beta=${tag}b
net=${tag}n
work=$(mktemp -d /dev/shm/halvik-two-hosts.XXXXXX)
mkdir -p "$work/config"

wmem_default=  # the machine's own value while it is raised (below)
restore_wmem() { [ -z "$wmem_default" ] || sysctl -q -w net.core.wmem_default="$wmem_default"; }
cleanup() {
  set +e
  restore_wmem
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
  for pidfile in "$work"/*.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    for child in $(pgrep -P "$pid"); do kill "$child" 2>/dev/null; done
    kill "$pid" 2>/dev/null
  done
  for ns in "$alpha" "$beta" "$net"; do
    ip netns del "$ns" 2>/dev/null
    rm -rf "/etc/netns/$ns"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

host_ns() { if [ "$1" = a ]; then echo "$alpha"; else echo "$beta"; fi; }
host_ip() { if [ "$1" = a ]; then echo 10.77.0.1; else echo 10.77.0.2; fi; }

for ns in "$alpha" "$beta" "$net"; do
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  mkdir -p "/etc/netns/$ns"
  printf '127.0.0.1 localhost\n10.77.0.1 alpha\n10.77.0.2 beta\n' >"/etc/netns/$ns/hosts"
  printf 'hosts: files\n' >"/etc/netns/$ns/nsswitch.conf"
  printf 'nameserver 127.0.0.1\n' >"/etc/netns/$ns/resolv.conf"
done
# The vde processes talk over unix datagram sockets, whose queue holds 10 datagrams by default:
# a burst of more is dropped there, which no wire would do. Room for a window of 1024 chunks.
ip netns exec "$net" sysctl -q -w net.unix.max_dgram_qlen=4096
# And each of those sockets takes its send buffer from net.core.wmem_default (one setting for
# the whole machine, none per namespace): 212992 bytes hold about 90 frames, a window of 64
# chunks is about 180, and the hub dropped what did not fit (about 1 % of the data, then
# TCP resent up to 7 % more on the reordering that followed). Raised while the vde processes
# make their sockets, which keep it, and put back as soon as they are connected.
wmem_default=$(sysctl -n net.core.wmem_default)
sysctl -q -w net.core.wmem_default=4194304
ip -n "$net" link add br0 type bridge
ip -n "$net" link set br0 up

# host eth0 = veth = br-H (with tap tA-H) -> vde hub -> wire filter -> tap tB-H = br0
for h in a b; do
  ns=$(host_ns $h)
  ip -n "$net" link add "p-$h" type veth peer name eth0 netns "$ns"
  ip -n "$ns" addr add "$(host_ip $h)/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$net" link add "br-$h" type bridge
  ip -n "$net" tuntap add "tA-$h" mode tap
  ip -n "$net" tuntap add "tB-$h" mode tap
  ip -n "$net" link set "p-$h" master "br-$h"
  ip -n "$net" link set "tA-$h" master "br-$h"
  ip -n "$net" link set "tB-$h" master br0
  for link in "p-$h" "br-$h" "tA-$h" "tB-$h"; do ip -n "$net" link set "$link" up; done
  for link in "tA-$h" "tB-$h"; do ip -n "$net" link set "$link" txqueuelen 10000; done
  ip netns exec "$net" vde_switch --daemon --hub --tap "tA-$h" --sock "$work/sw-$h" \
    --pidfile "$work/sw-$h.pid" </dev/null >"$work/sw-$h.log" 2>&1
  ip netns exec "$net" setsid -f sh -c "echo \$\$ >'$work/wf-$h.pid'; sleep infinity |
    wirefilter -v '$work/sw-$h:tap://tB-$h' -d 0 -M '$work/mgmt-$h'" </dev/null \
    >"$work/wf-$h.log" 2>&1
done
for h in a b; do
  for _ in $(seq 100); do [ -S "$work/mgmt-$h" ] && break; sleep 0.1; done
  [ -S "$work/mgmt-$h" ] || { echo "wire filter $h did not start" >&2; exit 1; }
done
restore_wmem
wmem_default=
mac_a=$(ip -n "$alpha" -o link show eth0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
mac_b=$(ip -n "$beta" -o link show eth0 | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
ip -n "$alpha" neigh replace 10.77.0.2 lladdr "$mac_b" dev eth0 nud permanent
ip -n "$beta" neigh replace 10.77.0.1 lladdr "$mac_a" dev eth0 nud permanent

set_delay() {
  for h in a b; do printf 'delay %s\n' "$1" | nc -N -U "$work/mgmt-$h" >/dev/null; done
}

# Average RTT in ms of a ping that ran while something else did.
start_ping() {
  ip netns exec "$alpha" ping -n -i 0.05 10.77.0.2 >"$work/ping.txt" 2>&1 &
  ping_pid=$!
}
stop_ping() {
  kill -INT "$ping_pid" 2>/dev/null || true
  wait "$ping_pid" 2>/dev/null || true
  local rtt
  rtt=$(sed -n 's/.*= [0-9.]*\/\([0-9.]*\)\/.*/\1/p' "$work/ping.txt")
  echo "${rtt:-$rtt0}"  # no reply came back in time: the idle figure
}
# The round trip that TCP itself measures for the transfer's own segments (the sender's
# smoothed RTT, sampled while it runs), beside the ping's: a ping samples the queue at random
# moments, while every chunk of a window travels in it.
start_tcp_rtt() { # port on beta the sender connects to
  ( while :; do ip netns exec "$alpha" ss -Htin "dport = :$1" 2>/dev/null |
      sed -n 's/.* rtt:\([0-9.]*\)\/.*/\1/p'; sleep 0.1; done ) >"$work/tcp_rtt.txt" &
  tcp_rtt_pid=$!
}
stop_tcp_rtt() {
  kill "$tcp_rtt_pid" 2>/dev/null || true
  wait "$tcp_rtt_pid" 2>/dev/null || true
  awk '{ s += $1; n++ } END { if (n) printf "%.3f", s / n; else print "-" }' "$work/tcp_rtt.txt"
}
idle_rtt() {
  ip netns exec "$alpha" ping -n -q -c 20 -i 0.05 10.77.0.2 |
    sed -n 's/.*= [0-9.]*\/\([0-9.]*\)\/.*/\1/p'
}

source_of() { # size in bytes -> a file of that size
  local file="$work/source-$1"
  [ -f "$file" ] || head -c "$1" /dev/urandom >"$file"
  echo "$file"
}

now_ns() { date +%s%N; }
# A new pair of ports for each run, so that no run meets the last one's TIME_WAIT; kept in a
# file, since each run happens in a subshell.
echo 42000 >"$work/port"
next_port() {
  local port
  port=$(($(cat "$work/port") + 1))
  echo "$port" >"$work/port"
  echo "$port"
}
wait_listening() { # namespace port
  for _ in $(seq 1000); do
    [ -n "$(ip netns exec "$1" ss -Hltn "sport = :$2")" ] && return 0
    sleep 0.01
  done
  echo "nothing listens on port $2" >&2
  exit 1
}

# One transfer between two baseline sides; prints "seconds ping_rtt_ms tcp_rtt_ms".
run_sides() { # size receiver sender [chunks in flight]
  local source target fifo got rest t0 t1 rtt
  source=$(source_of "$1"); target=$work/target; fifo=$work/out.fifo
  rm -f "$fifo"; mkfifo "$fifo"
  ip netns exec "$beta" "$sides" --role receive "$2" "$target" 10.77.0.2 >"$fifo" &
  local receiver=$!
  exec 3<"$fifo"
  read -r got rest <&3
  [ "$got" = port ] || { echo "stream receiver said: $got $rest" >&2; exit 1; }
  start_ping
  start_tcp_rtt "$rest"
  t0=$(now_ns)
  ip netns exec "$alpha" "$sides" --role send "$3" "$source" "$rest" 10.77.0.2 ${4:+"$4"} \
    >/dev/null
  cat <&3 >/dev/null
  wait "$receiver"
  t1=$(now_ns)
  exec 3<&-
  rtt=$(stop_ping)
  tcp_rtt=$(stop_tcp_rtt)
  cmp -s "$source" "$target" || { echo "$3: target differs" >&2; exit 1; }
  rm -f "$target"
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", (b - a) / 1e9 }') $rtt $tcp_rtt"
}

run_cli() { # size window
  local source target fifo rport sport line t0 t1 rtt
  source=$(source_of "$1"); target=$work/target; fifo=$work/err.fifo
  rport=$(next_port); sport=$(next_port)
  rm -f "$fifo"; mkfifo "$fifo"
  XDG_CONFIG_HOME=$work/config ip netns exec "$beta" "$cli" receive "$target" --port "$rport" \
    --from "alpha:$sport" --verbose >/dev/null 2>"$fifo" &
  local receiver=$!
  exec 3<"$fifo"
  while read -r line <&3; do
    case $line in *"чакам връзка"*) break ;; esac
  done
  cat <&3 >/dev/null &
  local drain=$!
  wait_listening "$beta" "$rport"
  start_ping
  start_tcp_rtt "$rport"
  t0=$(now_ns)
  XDG_CONFIG_HOME=$work/config ip netns exec "$alpha" "$cli" send "$source" --port "$sport" \
    --to "beta:$rport" --in-flight "$2" >/dev/null
  wait "$receiver"
  t1=$(now_ns)
  wait "$drain" || true
  exec 3<&-
  rtt=$(stop_ping)
  tcp_rtt=$(stop_tcp_rtt)
  cmp -s "$source" "$target" || { echo "halvik-cli: target differs" >&2; exit 1; }
  rm -f "$target"
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", (b - a) / 1e9 }') $rtt $tcp_rtt"
}

stats() { # numbers on stdin -> "median low high"
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f", m, v[1], v[NR] }'
}

mib=1048576
echo "CPU: $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(nproc) logical CPUs"
echo "two namespaces over a bridge, vde hub and wire filter on each link; $rounds rounds"
echo "speed: MB/s, median [lowest-highest] of the rounds; RTT during that transfer: of a ping"
echo "and TCP's own smoothed RTT of the transfer's connection (sender's side), ms"
echo "limit = min(plain stream, N*4096/RTT) of the same round; ratios are per round"
for delay in $delays; do
  set_delay "$delay"
  rtt0=$(idle_rtt)
  # Sizes from the idle round trip, so that each transfer takes about seconds_each.
  stream_size=$(awk -v s="$seconds_each" -v mib=$mib 'BEGIN {
    b = int(80e6 * s / mib) * mib; if (b > 1024 * mib) b = 1024 * mib; print b }')
  declare -A size
  for n in $windows $bare; do
    size[$n]=$(awk -v n="$n" -v r="$rtt0" -v s="$seconds_each" -v mib=$mib 'BEGIN {
      rate = n * 4096 / (r / 1000); if (rate > 80e6) rate = 80e6
      b = int(rate * s / mib) * mib; if (b < mib) b = mib; if (b > 1024 * mib) b = 1024 * mib
      print b }')
  done
  : >"$work/results"
  for round in $(seq "$rounds"); do
    read -r s r t <<<"$(run_sides "$stream_size" stream stream)"
    echo "$round plain $stream_size $s $r $t" >>"$work/results"
    for n in $windows; do
      read -r s r t <<<"$(run_cli "${size[$n]}" "$n")"
      echo "$round $n ${size[$n]} $s $r $t" >>"$work/results"
    done
    for n in $bare; do
      read -r s r t <<<"$(run_sides "${size[$n]}" plain plain-window "$n")"
      echo "$round bare$n ${size[$n]} $s $r $t" >>"$work/results"
    done
  done
  echo
  echo "wire filter delay $delay ms per host: idle RTT $rtt0 ms"
  printf '%-8s %8s %24s %8s %8s %8s %20s %20s %20s\n' contender size "MB/s" "ping" "TCP" \
    "N*4096/" "vs plain" "vs limit (ping)" "vs limit (TCP)"
  printf '%-8s %8s %24s %8s %8s %8s\n' "" "" "" "RTT ms" "RTT ms" "ping RTT"
  for who in plain $windows $(for n in $bare; do echo "bare$n"; done); do
    rates=$(awk -v w="$who" '$2 == w { printf "%.6f\n", $3 / $4 / 1e6 }' "$work/results")
    rtts=$(awk -v w="$who" '$2 == w { print $5 }' "$work/results")
    tcp_rtts=$(awk -v w="$who" '$2 == w && $6 != "-" { print $6 }' "$work/results")
    vs_plain=$(awk -v w="$who" 'FNR == NR { if ($2 == "plain") p[$1] = $3 / $4; next }
      $2 == w { print ($3 / $4) / p[$1] }' "$work/results" "$work/results")
    # limit = min(plain stream, N * 4096 / RTT) of the same round, with either round trip
    vs_limit() { # field of the round trip
      awk -v w="$who" -v f="$1" 'FNR == NR { if ($2 == "plain") p[$1] = $3 / $4; next }
        $2 == w && $f != "-" { l = p[$1]; n = w; sub(/^bare/, "", n)
          if (w != "plain") { b = n * 4096 / ($f / 1000)
          if (b < l) l = b }; print ($3 / $4) / l }' "$work/results" "$work/results"
    }
    read -r rm rl rh <<<"$(stats <<<"$rates")"
    read -r tm _ _ <<<"$(stats <<<"$rtts")"
    read -r cm _ _ <<<"$(stats <<<"$tcp_rtts")"
    read -r pm pl ph <<<"$(stats <<<"$vs_plain")"
    read -r lm ll lh <<<"$(stats <<<"$(vs_limit 5)")"
    read -r km kl kh <<<"$(stats <<<"$(vs_limit 6)")"
    bytes=$(awk -v w="$who" '$2 == w { print $3; exit }' "$work/results")
    if [ "$who" = plain ]; then
      bound=-
      name="plain"
    else
      bound=$(awk -v n="${who#bare}" -v r="$tm" 'BEGIN { printf "%.1f", n * 4096 / (r / 1000) / 1e6 }')
      name="N=$who"
      [ "${who#bare}" = "$who" ] || name="bare ${who#bare}"
    fi
    printf '%-8s %4d MiB %7.1f [%6.1f-%6.1f] %8.2f %8.2f %8s %6.2f [%4.2f-%4.2f] %6.2f [%4.2f-%4.2f] %6.2f [%4.2f-%4.2f]\n' \
      "$name" $((bytes / mib)) "$rm" "$rl" "$rh" "$tm" "${cm:-0}" "$bound" "$pm" "$pl" "$ph" \
      "$lm" "$ll" "$lh" "$km" "$kl" "$kh"
  done
done
