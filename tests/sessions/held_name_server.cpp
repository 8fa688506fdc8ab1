/*
 * Acts as a name server that holds its replies back until the test releases them. A reader thread
 * receives the queries and counts them, storing each one before the release and answering at once
 * after it. The test can wait for a number of queries, then choose the name to reply with, or
 * none. The mutex guards the count, the held queries and the chosen answer, which both threads
 * use.
 */
#include "tests/sessions/held_name_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "tests/support/loopback_up.h"
#include "tests/support/name_server_socket.h"

namespace {

// Where the query's first question ends (its header and question are what a reply repeats);
// 0 if it is malformed.
std::size_t end_of_question(const std::vector<unsigned char>& bytes) {
    // The header takes 12 bytes, then each label is a length byte and its text. For "ab.c" the
    // position goes 12, 15, 17, and the 5 closing bytes make the end 22. A name that runs past the
    // data ends beyond its size and gives 0.
    std::size_t at = 12;
    while (at < bytes.size() && bytes[at] != 0) at += 1 + bytes[at];
    at += 1 + 4;  // the root label, then type and class
    return at <= bytes.size() ? at : 0;
}

// Writes the name as length-prefixed labels with a closing zero: "ab.c" becomes 2 a b 1 c 0. An
// empty name gives just the zero.
void put_name(std::vector<unsigned char>& out, const std::string& name) {
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        out.push_back(static_cast<unsigned char>(dot - start));
        out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(start),
                   name.begin() + static_cast<std::ptrdiff_t>(dot));
        start = dot + 1;
    }
    out.push_back(0);
}

}  // namespace

bool in_namespaces_of_its_own() {
    const char* mount_namespace = std::getenv("HALVIK_MOUNT_NAMESPACE");
    return loopback_is_the_only_interface() && mount_namespace != nullptr &&
           std::string(mount_namespace) == "own";
}

held_name_server::held_name_server() {
    fd_ = name_server_socket();
    EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
    reader_ = std::thread([this] {
        pollfd entries[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Closing the write end of the pipe makes poll report a hang-up on entry 1, even though
        // only POLLIN was asked for, and that ends the loop.
        while (poll(entries, 2, -1) > 0 && entries[1].revents == 0) {
            query asked{};
            asked.bytes.resize(512);
            socklen_t length = sizeof asked.from;
            const ssize_t got = recvfrom(fd_, asked.bytes.data(), asked.bytes.size(), 0,
                                         reinterpret_cast<sockaddr*>(&asked.from), &length);
            if (got <= 0) continue;
            asked.bytes.resize(static_cast<std::size_t>(got));
            // The lock also covers the reply, so the name cannot change while an answer is being
            // built.
            std::lock_guard lock(mutex_);
            ++queries_;
            if (released_)
                answer(asked);
            else
                held_.push_back(std::move(asked));
            asked_.notify_all();
        }
    });
}

held_name_server::~held_name_server() {
    close(stop_[1]);
    // The thread still polls both descriptors, so they are closed only after it has ended.
    reader_.join();
    close(stop_[0]);
    close(fd_);
}

// Counts all queries since construction, answered ones included, and returns false if the bound
// passes first.
bool held_name_server::wait_for_queries(int count, std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    return asked_.wait_for(lock, bound, [this, count] { return queries_ >= count; });
}

void held_name_server::release(const std::optional<std::string>& name) {
    // Under the lock a query arriving now is either already held and answered below, or sees
    // released_ and is answered by the reader; none falls between.
    std::lock_guard lock(mutex_);
    released_ = true;
    name_ = name;
    for (const query& asked : held_) answer(asked);
    held_.clear();
}

void held_name_server::answer(const query& asked) {
    const std::size_t end = end_of_question(asked.bytes);
    if (end == 0) return;
    std::vector<unsigned char> reply = asked.bytes;
    // Cutting after the question drops any additional records the query carried, so their counts
    // must be zeroed below.
    reply.resize(end);
    reply[2] = 0x80 | (reply[2] & 0x01);              // a response, recursion desired as asked
    reply[3] = name_ ? 0x80 : 0x83;                   // recursion available; no error or no name
    reply[6] = 0, reply[7] = name_ ? 1 : 0;           // answers
    reply[8] = reply[9] = reply[10] = reply[11] = 0;  // no authority, no additional records
    if (name_) {
        // PTR record for the question's name (pointer to offset 12), class IN, TTL 60
        const unsigned char record[] = {0xc0, 0x0c, 0, 12, 0, 1, 0, 0, 0, 60};
        reply.insert(reply.end(), std::begin(record), std::end(record));
        std::vector<unsigned char> data;
        put_name(data, *name_);
        // The length goes high byte first and counts the encoded name: 0 and 6 for "ab.c".
        reply.push_back(static_cast<unsigned char>(data.size() >> 8));
        reply.push_back(static_cast<unsigned char>(data.size() & 0xff));
        reply.insert(reply.end(), data.begin(), data.end());
    }
    sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&asked.from),
           sizeof asked.from);
}
