/*
 * Runs this executable again through fork and exec, with two pipes as the new process's standard
 * input and output. The constructor starts the child, tell() and line() exchange newline-ended
 * text with it, and wait() collects its exit status. The destructor kills and reaps a child that
 * wait() has not yet collected. pending_ keeps bytes read past the end of one line for the next
 * call to line().
 */
#include "bench/bench_child.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

bench_child::bench_child(const std::vector<std::string>& args, int cpu) {
    int to_child[2];
    int from_child[2];
    // The flag closes these four descriptors at exec, while the dup2 copies on 0 and 1 lack it and
    // survive. Otherwise the child would hold the write end of its own input and never see it end.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) fail("pipe");
    std::vector<std::string> argv_text{"/proc/self/exe", role_flag};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argv_text, so it must stay unchanged until exec.
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        if (cpu >= 0) {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            ::sched_setaffinity(0, sizeof only, &only);
        }
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
}

bench_child::~bench_child() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string bench_child::line() {
    for (;;) {
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string text = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return text;
        }
        char buffer[256];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read from child");
        if (n == 0) throw std::runtime_error("child ended without a result");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void bench_child::tell(const std::string& text) {
    const std::string whole = text + "\n";
    if (::write(in_, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
        fail("write to child");
}

void bench_child::wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) fail("waitpid");
    // Cleared before the status check, so that even when this throws, the destructor does not
    // signal a pid the system may have reused.
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("child failed with status " + std::to_string(status));
}

long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}
