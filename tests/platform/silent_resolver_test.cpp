// Runs in network and mount namespaces of its own (ctest starts it under `unshare -n -m`):
// the system's resolver files are replaced, for this process only, by ones that send every
// host lookup to a name server on loopback that takes each query and never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/cancel_scope.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "tests/platform/loopback_pair.h"

namespace fs = std::filesystem;

namespace {

using steady = std::chrono::steady_clock;

bool loopback_is_the_only_interface() {
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) return false;
    const bool only_loopback = names[0].if_name != nullptr &&
                               std::strcmp(names[0].if_name, "lo") == 0 &&
                               names[1].if_name == nullptr;
    if_freenameindex(names);
    return only_loopback;
}

// Reads queries on 127.0.0.1:53 and answers none of them.
class silent_name_server {
  public:
    silent_name_server() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
        reader_ = std::thread([this] {
            pollfd entries[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(entries, 2, -1) > 0 && entries[1].revents == 0) {
                char query[512];
                if (recv(fd_, query, sizeof query, 0) > 0) ++queries_;
            }
        });
    }
    ~silent_name_server() {
        close(stop_[1]);
        reader_.join();
        close(stop_[0]);
        close(fd_);
    }
    int queries() const noexcept { return queries_.load(); }

  private:
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> queries_{0};
    std::thread reader_;
};

class silent_resolver : public testing::Test {
  protected:
    void SetUp() override {
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs network and mount namespaces of its own (unshare -n -m)";
        folder_ = fs::temp_directory_path() / ("halvik-resolver-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "resolv.conf") << "nameserver 127.0.0.1\n"
                                                  "options timeout:30 attempts:1\n";
        std::ofstream(folder_ / "nsswitch.conf") << "hosts: dns\n";
        for (const char* name : {"resolv.conf", "nsswitch.conf"}) {
            const fs::path over = fs::path("/etc") / name;
            ASSERT_EQ(mount((folder_ / name).c_str(), over.c_str(), nullptr, MS_BIND, nullptr), 0)
                << over;
            mounted_.push_back(over);
        }
        server_.emplace();
    }
    void TearDown() override {
        set_pump_hook({});
        server_.reset();
        for (const fs::path& over : mounted_) umount2(over.c_str(), MNT_DETACH);
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // A pump hook that asks token to cancel once the name server has a query, and notes when.
    void cancel_once_asked(cancel_token& token) {
        set_pump_hook([this, &token] {
            if (!requested_at_ && server_->queries() > 0) {
                requested_at_ = steady::now();
                token.request();
            }
        });
    }
    double seconds_since_request() const {
        return std::chrono::duration<double>(steady::now() - *requested_at_).count();
    }

    std::optional<silent_name_server> server_;
    std::optional<steady::time_point> requested_at_;

  private:
    fs::path folder_;
    std::vector<fs::path> mounted_;
};

// The lookups wait 30 s for an answer that never comes; the bound only catches a hang.
constexpr double generous_seconds = 2.0;

TEST_F(silent_resolver, a_cancel_abandons_a_reverse_lookup_at_once) {
    winsock::socket_address address;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(address.bytes, &ipv4, sizeof ipv4);
    address.length = sizeof ipv4;

    cancel_token token;
    const cancel_scope scope(token);
    cancel_once_asked(token);
    std::string host = "unchanged";
    EXPECT_EQ(winsock::getnameinfo(address, host), WSAEINTR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_EQ(host, "unchanged");
    ASSERT_TRUE(requested_at_) << "the name server was never asked";
    EXPECT_LT(seconds_since_request(), generous_seconds);
}

TEST_F(silent_resolver, a_cancel_abandons_a_connect_whose_name_is_being_looked_up) {
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_EQ(winsock::listen(listener.handle(), 1), 0);
    CSocket client;
    ASSERT_TRUE(client.Create(0));

    cancel_token token;
    const cancel_scope scope(token);
    cancel_once_asked(token);
    EXPECT_FALSE(client.Connect("receiver.halvik.test", local_port(listener)));
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    ASSERT_TRUE(requested_at_) << "the name server was never asked";
    EXPECT_LT(seconds_since_request(), generous_seconds);
}

}  // namespace
