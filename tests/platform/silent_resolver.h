#pragma once

// For a test that runs in network and mount namespaces of its own: the system's resolver files
// are replaced, for this namespace only, by ones that send every host lookup to a name server
// on loopback that takes each query and never answers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/name_server_socket.h"

// Reads queries on 127.0.0.1:53 and answers none of them.
class silent_name_server {
  public:
    silent_name_server() {
        fd_ = name_server_socket();
        EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
        reader_ = std::thread([this] {
            pollfd entries[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(entries, 2, -1) > 0 && entries[1].revents == 0) {
                char query[512];
                if (recv(fd_, query, sizeof query, 0) <= 0) continue;
                std::lock_guard lock(mutex_);
                ++queries_;
                asked_.notify_all();
            }
        });
    }
    ~silent_name_server() {
        close(stop_[1]);
        reader_.join();
        close(stop_[0]);
        close(fd_);
    }
    silent_name_server(const silent_name_server&) = delete;
    silent_name_server& operator=(const silent_name_server&) = delete;

    int queries() {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    // True once a query has come; false if none came within the (generous) bound.
    bool wait_for_query(std::chrono::seconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return asked_.wait_for(lock, bound, [this] { return queries_ > 0; });
    }

  private:
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable asked_;
    int queries_ = 0;
    std::thread reader_;
};

// resolv.conf and nsswitch.conf that send host lookups to the silent name server only, with
// a time-out far longer than any test, bind-mounted over the system's while this lives. Given
// hosts lines, a hosts file of those is asked first, so that the addresses it names have a
// name at once while every other lookup hangs.
class silent_resolver_files {
  public:
    explicit silent_resolver_files(const std::string& hosts_lines = "") {
        folder_ = std::filesystem::temp_directory_path() /
                  ("halvik-resolver-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "resolv.conf") << "nameserver 127.0.0.1\n"
                                                  "options timeout:30 attempts:1\n";
        std::ofstream(folder_ / "nsswitch.conf")
            << (hosts_lines.empty() ? "hosts: dns\n" : "hosts: files dns\n");
        std::vector<const char*> names{"resolv.conf", "nsswitch.conf"};
        if (!hosts_lines.empty()) {
            std::ofstream(folder_ / "hosts") << hosts_lines;
            names.push_back("hosts");
        }
        for (const char* name : names) {
            const std::filesystem::path over = std::filesystem::path("/etc") / name;
            const bool mounted =
                mount((folder_ / name).c_str(), over.c_str(), nullptr, MS_BIND, nullptr) == 0;
            EXPECT_TRUE(mounted) << over;
            if (mounted) mounted_.push_back(over);
        }
    }
    ~silent_resolver_files() {
        for (const auto& over : mounted_) umount2(over.c_str(), MNT_DETACH);
        std::filesystem::remove_all(folder_);
    }
    silent_resolver_files(const silent_resolver_files&) = delete;
    silent_resolver_files& operator=(const silent_resolver_files&) = delete;

  private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> mounted_;
};
