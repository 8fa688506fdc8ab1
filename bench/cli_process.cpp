/*
 * Starts a child with fork and execv, its output and error merged into one pipe, and gathers what
 * it says in output_. wait_for and wait both draw on read_some, which blocks for the next bytes;
 * wait_for moves seen_ past each match, so successive calls find their texts in order. wait drains
 * the pipe to its end before it reaps, so a child with much to say cannot hang on a full pipe.
 */
#include "bench/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

cli_process::cli_process(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         input given) {
    int from_child[2];
    if (::pipe2(from_child, O_CLOEXEC) != 0) fail("pipe");
    int to_child[2] = {-1, -1};
    if (given == input::open_and_silent && ::pipe2(to_child, O_CLOEXEC) != 0) fail("pipe");
    std::vector<std::string> argv_text = argv;
    std::vector<char*> args;
    for (std::string& arg : argv_text) args.push_back(arg.data());
    args.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        // close may change errno, so fork's own error is kept for fail to report.
        const int error = errno;
        for (int fd : {from_child[0], from_child[1], to_child[0], to_child[1]})
            if (fd >= 0) ::close(fd);
        errno = error;
        fail("fork");
    }
    if (pid_ == 0) {
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        // From /dev/null a read ends at once; from the pipe it blocks while in_ is open here. The
        // dup2 copies lose O_CLOEXEC, so only they survive execv.
        const int nothing = to_child[0] >= 0 ? to_child[0] : ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(from_child[1], 1);
        ::dup2(from_child[1], 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(from_child[1]);
    // With the parent's write end closed, read_some sees the end once the child's copies are gone.
    out_ = from_child[0];
    if (to_child[0] >= 0) ::close(to_child[0]);
    in_ = to_child[1];
}

cli_process::~cli_process() {
    if (out_ >= 0) ::close(out_);
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool cli_process::read_some() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read from child");
        if (n == 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

void cli_process::wait_for(const std::string& text) {
    for (;;) {
        const auto found = output_.find(text, seen_);
        if (found != std::string::npos) {
            seen_ = found + text.size();
            return;
        }
        if (!read_some()) throw std::runtime_error("no \"" + text + "\" in: " + output_);
    }
}

void cli_process::signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
}

int cli_process::wait() {
    while (read_some()) {
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) fail("waitpid");
    // Keeps the destructor and signal() off a reaped pid, which the system may reuse.
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
