#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"
#include "tests/two_hosts/test_hosts.h"

// One real dialog offscreen inside a host, worked over its standard streams by the sessions'
// dialog driver.
class dialog_in_host {
  public:
    dialog_in_host(const test_hosts& hosts, const std::string& host, const char* side,
                   const cli_folder& folder, bool short_limits = false)
        : dialog_in_host(hosts, host, side, folder.environment(), short_limits) {}
    // With the environment given (settings of its own, say) in place of the folder's.
    dialog_in_host(const test_hosts& hosts, const std::string& host, const char* side,
                   const std::vector<std::string>& environment, bool short_limits = false)
        : process_(hosts.in(host, arguments(side, short_limits)), environment) {}

    // What its own-number control shows once it is up.
    std::string own_number() {
        const auto line = process_.stdout_line("own ");
        return line ? line->substr(4) : "";
    }
    void tell(const std::string& line) { process_.write_stdin(line + "\n"); }
    // The other side's number and the file, typed in as its user would.
    void fill_in(const std::string& peer_number, const std::filesystem::path& file) {
        tell("peer " + peer_number);
        tell("file " + file.string());
    }
    bool said(const std::string& line) { return process_.stdout_line(line).has_value(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        std::size_t at = 0;
        const std::string& out = process_.out();
        while ((at = out.find("message ", at)) != std::string::npos) {
            const std::size_t end = out.find('\n', at);
            texts.push_back(out.substr(at + 8, end - at - 8));
            at = end;
        }
        return texts;
    }
    // Every line reported so far that starts with prefix, without the prefix.
    std::vector<std::string> reported(const std::string& prefix) const {
        std::vector<std::string> lines;
        const std::string& out = process_.out();
        for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            if (out.compare(at, prefix.size(), prefix) == 0)
                lines.push_back(out.substr(at + prefix.size(), end - at - prefix.size()));
        return lines;
    }
    int close() {
        tell("cancel");
        return process_.wait();
    }
    child_process& process() { return process_; }

  private:
    static std::vector<std::string> arguments(const char* side, bool short_limits) {
        std::vector<std::string> argv{DIALOG_DRIVER, side};
        if (short_limits) argv.push_back("--short-dead-connection-limits");
        return argv;
    }
    child_process process_;
};
