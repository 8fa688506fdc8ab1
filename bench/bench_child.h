#pragma once

#include <string>
#include <vector>

// The benchmark program run again in one role of a transfer, so that each side is a process
// of its own with its own memory: its standard input and output on pipes, read line by line.
class bench_child {
  public:
    // args are the role's arguments; the program is this executable. A cpu of 0 or more
    // keeps the child on that CPU.
    explicit bench_child(const std::vector<std::string>& args, int cpu = -1);
    ~bench_child();  // a child that still runs is killed and reaped
    bench_child(const bench_child&) = delete;
    bench_child& operator=(const bench_child&) = delete;

    // The next line of its standard output, without the newline; throws at the end.
    std::string line();
    void tell(const std::string& text);  // text and a newline to its standard input
    // Waits for the end; throws unless it exited with status 0.
    void wait();

  private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// The "--role" first argument that marks a child's command line.
inline constexpr const char* role_flag = "--role";

// The peak resident memory of this process so far, in KiB (VmHWM).
long peak_resident_kib();
