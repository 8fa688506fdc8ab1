/*
 * Starts a program with its standard streams joined to this process and collects what it writes.
 * pump is the single place that reads: it fills out_ and err_ together and sets a descriptor to -1
 * at its end. The waiting methods search those buffers and call pump in turn until a match, the
 * end of the stream or the deadline. wait drains both streams, then reaps the child and records
 * that it exited, so that the destructor leaves its pid alone.
 */
#include "tests/cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {

// Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of a write
// end would hold back the end of the stream. dup2 leaves the flag off the child's 0, 1 and 2.
void make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

// A last line without its newline does not count yet: more of it may still arrive.
std::optional<std::string> find_line(const std::string& text, std::string_view prefix) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return std::nullopt;
        std::string_view line(text.data() + start, end - start);
        if (line.substr(0, prefix.size()) == prefix) return std::string(line);
        start = end + 1;
    }
    return std::nullopt;
}

#ifdef HALVIK_TEST_EMULATOR
bool is_system_program(std::string_view path) {
    for (std::string_view folder : {"/bin/", "/usr/bin/", "/sbin/", "/usr/sbin/"})
        if (path.substr(0, folder.size()) == folder) return true;
    return false;
}
#endif

// The programs of a cross-compiled build run under the emulator the build names; nothing is
// put in front otherwise. A system program that starts one of ours (sh -c, setpriv) is the
// machine's own: the emulator goes in front of the first program of ours among its arguments.
std::vector<std::string> under_emulator(const std::vector<std::string>& argv) {
#ifdef HALVIK_TEST_EMULATOR
    std::vector<std::string> words;
    std::string_view rest = HALVIK_TEST_EMULATOR;
    for (std::size_t bar; (bar = rest.find('|')) != std::string_view::npos;
         rest.remove_prefix(bar + 1))
        words.emplace_back(rest.substr(0, bar));
    words.emplace_back(rest);
    auto ours = argv.begin();
    if (!argv.empty() && is_system_program(argv.front())) {
        // For {"/usr/bin/setpriv", "--clear-groups", "/build/tool", "receive"} the emulator goes
        // before "/build/tool", if that file is executable; with no such argument the command
        // stays as it is.
        ours = std::find_if(argv.begin() + 1, argv.end(), [](const std::string& word) {
            return !word.empty() && word.front() == '/' && !is_system_program(word) &&
                   ::access(word.c_str(), X_OK) == 0;
        });
        if (ours == argv.end()) return argv;
    }
    std::vector<std::string> command(argv.begin(), ours);
    command.insert(command.end(), words.begin(), words.end());
    command.insert(command.end(), ours, argv.end());
    return command;
#else
    return argv;
#endif
}

}  // namespace

child_process::child_process(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment_additions,
                             bool stderr_terminal, unsigned terminal_columns) {
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    if (stderr_terminal) {
        // err[0] is the terminal's master side, read here like a pipe's read end; err[1] is the
        // child's side. O_NOCTTY keeps it from becoming this process's controlling terminal.
        err[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err[0] < 0 || ::grantpt(err[0]) != 0 || ::unlockpt(err[0]) != 0)
            throw std::runtime_error("pseudo-terminal");
        err[1] = ::open(::ptsname(err[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err[1] < 0) throw std::runtime_error("pseudo-terminal");
        if (terminal_columns > 0) {
            winsize size{};
            size.ws_row = 24;
            size.ws_col = static_cast<unsigned short>(terminal_columns);
            if (::ioctl(err[0], TIOCSWINSZ, &size) != 0) throw std::runtime_error("window size");
        }
    } else {
        make_pipe(err);
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const std::string& addition : environment_additions) {
        // The '=' is part of the name compared, so "LANG=C" replaces "LANG=bg" but not
        // "LANGUAGE=bg".
        const std::string name = addition.substr(0, addition.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        environment.push_back(addition);
    }
    std::vector<char*> args, envs;
    // args and envs point into command and environment, which must stay unchanged until execve.
    const std::vector<std::string> command = under_emulator(argv);
    for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The test runner may ignore or block signals; the child starts with the defaults.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(args[0], args.data(), envs.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends are closed here first: while this process held a write end, reading would
    // never reach the end of the stream.
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
}

child_process::~child_process() {
    // After wait has reaped the child its pid may belong to another process, so it gets no signal.
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_fd_, err_fd_})
        if (fd >= 0) ::close(fd);
}

void child_process::write_stdin(std::string_view text) {
    // A child that has ended must fail the test through its output, not kill it by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the text; errors other than EINTR drop the rest silently.
    while (!text.empty()) {
        const ssize_t n = ::write(in_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void child_process::close_stdin() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void child_process::send_signal(int signal_number) {
    ::kill(pid_, signal_number);
}

bool child_process::pump(std::chrono::steady_clock::time_point deadline) {
    // poll ignores an entry whose descriptor is -1, so a closed stream needs no special case.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int open = (out_fd_ >= 0) + (err_fd_ >= 0);
    if (open == 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    // A signal cut the wait short: true makes the caller try again, against the same deadline.
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    for (int i = 0; i < 2; ++i) {
        // revents is tested whole, since a hang-up without data sets POLLHUP, not POLLIN.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        // At the end a pipe reads 0, while a Linux pseudo-terminal fails with EIO once the child's
        // side is closed; both close the stream below.
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fds[i].fd);
            (i == 0 ? out_fd_ : err_fd_) = -1;
        }
    }
    return true;
}

std::optional<std::string> child_process::stdout_line(std::string_view prefix) {
    const auto deadline = std::chrono::steady_clock::now() + child_deadline;
    for (;;) {
        if (auto line = find_line(out_, prefix)) return line;
        // pump also takes in standard error, so a child that fills that pipe is not stuck while a
        // line of output is awaited.
        if (out_fd_ < 0 || !pump(deadline)) return find_line(out_, prefix);
    }
}

std::optional<std::string> child_process::stderr_line(std::string_view prefix) {
    const auto deadline = std::chrono::steady_clock::now() + child_deadline;
    for (;;) {
        if (auto line = find_line(err_, prefix)) return line;
        if (err_fd_ < 0 || !pump(deadline)) return find_line(err_, prefix);
    }
}

bool child_process::stdout_shows(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + child_deadline;
    for (;;) {
        if (out_.find(text) != std::string::npos) return true;
        if (out_fd_ < 0 || !pump(deadline)) return out_.find(text) != std::string::npos;
    }
}

bool child_process::stderr_shows(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + child_deadline;
    for (;;) {
        if (err_.find(text) != std::string::npos) return true;
        if (err_fd_ < 0 || !pump(deadline)) return err_.find(text) != std::string::npos;
    }
}

int child_process::wait() {
    if (exited_) return status_;
    const auto deadline = std::chrono::steady_clock::now() + child_deadline;
    // Drain both streams to their end first, so that a child blocked on a full pipe ends.
    while ((out_fd_ >= 0 || err_fd_ >= 0) && pump(deadline)) {
    }
    // A stream still open here means pump gave up; the child is not reaped, and the destructor
    // kills it.
    if (out_fd_ >= 0 || err_fd_ >= 0) return -1;
    int raw = 0;
    if (::waitpid(pid_, &raw, 0) != pid_) return -1;
    exited_ = true;
    // A child ended by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}
