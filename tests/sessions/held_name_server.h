#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// True when the test runs in network and mount namespaces of its own (loopback the only
// interface, HALVIK_MOUNT_NAMESPACE=own), where it may replace the resolver's files.
bool in_namespaces_of_its_own();

// A name server on 127.0.0.1:53 (in a network namespace of the test's own) that holds every
// query until release(), so that a test decides when a lookup ends. The resolver's files must
// send host lookups to it (silent_resolver_files).
class held_name_server {
  public:
    held_name_server();
    ~held_name_server();
    held_name_server(const held_name_server&) = delete;
    held_name_server& operator=(const held_name_server&) = delete;

    // True once count queries have come; false if they did not within the (generous) bound.
    bool wait_for_queries(int count, std::chrono::seconds bound = std::chrono::seconds(10));
    // Answers every held query and every later one: each address has name, or no name at all.
    void release(const std::optional<std::string>& name);

  private:
    struct query {
        sockaddr_in from;
        std::vector<unsigned char> bytes;
    };
    void answer(const query& asked);  // with mutex_ held

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable asked_;
    std::vector<query> held_;
    int queries_ = 0;
    bool released_ = false;
    std::optional<std::string> name_;
    std::thread reader_;
};
