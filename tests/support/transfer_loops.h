#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <utility>
#include <vector>

#include "core/transfer_stream.h"
#include "platform/socket.h"

// What the loops report, as bytes done of the total, and the positions a dialog's bar takes.
using progress_report = std::pair<std::uint64_t, std::uint64_t>;

class recording_bar : public progress_bar {
  public:
    void set_pos(int position) override { positions.push_back(position); }
    void carried(std::uint64_t done, std::uint64_t total) override {
        reports.emplace_back(done, total);
        progress_bar::carried(done, total);
    }
    std::vector<int> positions;
    std::vector<progress_report> reports;
};

template <class Outcome>
struct loop_result {
    Outcome outcome{};
    std::vector<int> positions;
    std::vector<progress_report> reports{};
};

// One end of a transfer's loop as a session runs it: a socket stream with its two archives
// over the connected socket, a freshly seeded keystream, the loop. The socket is closed however
// the loop ends, so that the other end sees the connection end. A file that cannot be opened
// throws as the platform does.
loop_result<send_outcome> run_send_loop(CSocket& socket, const std::filesystem::path& source,
                                        keystream_source generator = keystream_source::fast,
                                        unsigned chunks_in_flight = 1);
// The same with the fast generator and chunks_in_flight chunks sent ahead of their acks.
loop_result<send_outcome> run_send_loop(CSocket& socket, const std::filesystem::path& source,
                                        unsigned chunks_in_flight);
loop_result<receive_outcome> run_receive_loop(CSocket& socket, const std::filesystem::path& target,
                                              keystream_source generator = keystream_source::fast);

template <class F>
auto in_thread(F f) {
    return std::async(std::launch::async, std::move(f));
}
