#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A program started with its standard streams on pipes, read as it writes them. Waits have
// a deadline so that a faulty program fails the test instead of hanging it.
class child_process {
  public:
    // stderr_terminal: standard error on a pseudo-terminal instead of a pipe, as when a
    // person runs the program; terminal_columns: that terminal's width (0: left unset).
    child_process(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment_additions = {},
                  bool stderr_terminal = false, unsigned terminal_columns = 0);
    ~child_process();  // kills a child that still runs
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    void write_stdin(std::string_view text);
    void close_stdin();
    void send_signal(int signal_number);

    // The first complete line of standard output (or error) that starts with prefix,
    // without its newline; nullopt when the stream ends or the deadline passes first.
    std::optional<std::string> stdout_line(std::string_view prefix);
    std::optional<std::string> stderr_line(std::string_view prefix);
    // Standard output holds text (not necessarily a whole line), e.g. a prompt.
    bool stdout_shows(std::string_view text);
    bool stderr_shows(std::string_view text);

    // Waits for the end: the exit status, or 128 + the signal that ended it; -1 when the
    // deadline passes.
    int wait();

    const std::string& out() const noexcept { return out_; }
    int pid() const noexcept { return pid_; }
    const std::string& err() const noexcept { return err_; }

  private:
    // Reads what is there, waiting up to the deadline; false when nothing more can come.
    bool pump(std::chrono::steady_clock::time_point deadline);

    int pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
    int status_ = -1;
    bool exited_ = false;
};

inline constexpr std::chrono::seconds child_deadline{60};
