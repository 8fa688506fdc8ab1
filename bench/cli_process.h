#pragma once

#include <string>
#include <utility>
#include <vector>

// A program the benchmark starts, its standard output and error on one pipe, its standard
// input empty, or a pipe that stays open with nothing in it. The process is killed and reaped
// if it still runs when this ends.
class cli_process {
  public:
    enum class input { empty, open_and_silent };

    // argv[0] is the program's path; environment holds NAME=VALUE settings added to ours.
    cli_process(const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& environment,
                input given = input::empty);
    ~cli_process();
    cli_process(const cli_process&) = delete;
    cli_process& operator=(const cli_process&) = delete;

    // Reads until a line holds text; throws when the output ends first.
    void wait_for(const std::string& text);
    // Sends the signal to the process while it runs.
    void signal(int number) const;
    // Waits for the end and gives the exit status (128 + signal when killed); what it said is
    // in output().
    int wait();
    const std::string& output() const noexcept { return output_; }
    int pid() const noexcept { return pid_; }

  private:
    bool read_some();

    int pid_ = -1;
    int out_ = -1;
    int in_ = -1;  // the open end of a silent standard input
    std::string output_;
    std::size_t seen_ = 0;
};
