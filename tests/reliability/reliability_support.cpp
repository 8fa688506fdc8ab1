#include "reliability_support.h"

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "core/keystream.h"
#include "core/peer_number.h"
#include "core/text.h"
#include "platform/pump.h"
#include "platform/winsock.h"
#include "sessions/receive_session.h"
#include "sessions/send_session.h"
#include "tests/support/loopback_up.h"
#include "tests/support/wire_bytes.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::system_category(), what);
}

// Compares the namespace links of this process and its parent. If either link cannot be read the
// answer is false, so doubt counts as a shared namespace and mounting is refused.
bool own_namespace(const char* kind) {
    std::error_code e1, e2;
    const fs::path mine = fs::read_symlink(std::string("/proc/self/ns/") + kind, e1);
    // The parent is whoever started the test: ctest, or a shell.
    const fs::path parents =
        fs::read_symlink("/proc/" + std::to_string(::getppid()) + "/ns/" + kind, e2);
    return !e1 && !e2 && mine != parents;
}

// Every test here connects to own numbers and mounts file systems: both must stay inside
// namespaces of the test's own, which the CTest launcher (`with_own_loopback -m`) provides.
class private_namespaces : public testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(own_namespace("net") && own_namespace("mnt"))
            << "run this test under `unshare -n -m`";
        ASSERT_TRUE(bring_loopback_up());
    }
};

[[maybe_unused]] testing::Environment* const namespaces =
    testing::AddGlobalTestEnvironment(new private_namespaces);

}  // namespace

test_view::test_view() : socket_(std::make_unique<CSocket>()) {
    if (!socket_->Create(0)) throw std::runtime_error("no socket for the test dialog");
}

// The call is counted even if no new socket can be made. In that case socket_ stays empty, and
// own_number() gives an empty string and own_port() gives 0.
void test_view::renew_socket() {
    ++renewals;
    socket_.reset();
    auto fresh = std::make_unique<CSocket>();
    if (fresh->Create(0)) socket_ = std::move(fresh);
}

std::u16string test_view::own_number() {
    return socket_ ? own_number_of(*socket_) : u"";
}

unsigned test_view::own_port() {
    return socket_ ? port_of(*socket_) : 0;
}

std::u16string own_number_of(const CSocket& socket) {
    socket_end end;
    if (!local_number(socket, end)) return u"";
    return format_peer_number(end);
}

// Port 0 stands for failure here, as a bound socket has a nonzero port.
unsigned port_of(const CSocket& socket) {
    winsock::socket_address address;
    if (winsock::getsockname(socket.handle(), address) != 0) return 0;
    return winsock::port_of(address);
}

struct background_session::state {
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting_or_done = false;
    std::thread thread;
};

background_session::background_session(test_view& view, session_role role, session_options options)
    : state_(std::make_unique<state>()) {
    state* s = state_.get();
    // The pump can call this many times, but the flag is set once and stays set. The raw pointer
    // stays valid because the destructor joins the thread before state_ is destroyed.
    const auto signal = [s] {
        std::lock_guard lock(s->mutex);
        if (s->waiting_or_done) return;
        s->waiting_or_done = true;
        s->changed.notify_all();
    };
    // The view is held by reference and used from this thread, so it must outlive the session.
    // Capabilities belong to a thread, which is why they are dropped here and not by the caller.
    s->thread = std::thread([&view, role, options, signal] {
        if (options.without_file_override) drop_file_override_on_this_thread();
        set_pump_hook(signal);
        if (role == session_role::receive)
            run_receive(view);
        else
            run_send(view);
        set_pump_hook({});
        // Covers a session that ends without ever pumping, for instance on a file it cannot open;
        // otherwise the constructor would wait forever.
        signal();
    });
    std::unique_lock lock(s->mutex);
    s->changed.wait(lock, [s] { return s->waiting_or_done; });
}

background_session::~background_session() {
    join();
}

// The joinable check lets a test join early and the destructor join again without error.
void background_session::join() {
    if (state_->thread.joinable()) state_->thread.join();
}

namespace {

// The colon is part of the match, so a longer field name with the same beginning is not taken. For
// "VmRSS:   5120 kB" the text after the colon is parsed, spaces skipped, and 5120 returned. A
// missing field gives 0.
std::size_t status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            std::size_t kib = 0;
            value >> kib;
            return kib;
        }
    }
    return 0;
}

}  // namespace

std::size_t resident_kib() {
    return status_kib("VmRSS");
}
std::size_t peak_resident_kib() {
    return status_kib("VmHWM");
}

// Directories get a trailing slash and other entries a suffix, so a file replaced by a folder of
// the same name shows up as a difference, and so does an added empty folder.
std::map<std::string, bytes> snapshot(const fs::path& folder) {
    std::map<std::string, bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file()) {
            files[path] = read_bytes(entry.path());
        } else if (entry.is_directory()) {
            files[path + "/"] = {};
        } else {
            files[path + "|special"] = {};  // a pipe and the like: there, not read
        }
    }
    return files;
}

bytes encode_stream(const bytes& content) {
    bytes wire = expected_header(content.size());
    const bytes body = scrambled(content);
    wire.insert(wire.end(), body.begin(), body.end());
    return wire;
}

scratch_folder::scratch_folder() {
    std::string name = (fs::temp_directory_path() / "halvik-reliability-XXXXXX").string();
    // mkdtemp writes the chosen letters over the X's in place, so the path is taken from name only
    // afterwards.
    if (!::mkdtemp(name.data())) fail("mkdtemp");
    path_ = name;
    // Fast syncs, and nothing left on the real disk whatever happens.
    if (own_namespace("mnt")) mount_tmpfs(path_, "size=64m,mode=0755");
}

scratch_folder::~scratch_folder() {
    // Mounts under the folder go first, the deepest first.
    std::vector<std::string> mounts;
    std::ifstream table("/proc/self/mounts");
    std::string device, point, rest;
    // Matching on the path plus a slash keeps out a sibling folder whose name merely begins the
    // same.
    while (table >> device >> point && std::getline(table, rest))
        if (point.rfind(path_.string() + "/", 0) == 0 || point == path_.string())
            mounts.push_back(point);
    // In descending order a longer path comes before its own prefix: "/tmp/a/small" is unmounted
    // before "/tmp/a".
    std::sort(mounts.rbegin(), mounts.rend());
    for (const auto& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    // Deletion must follow the unmounting, since a read-only mount would refuse it and a mount
    // point cannot be removed. The error code keeps the destructor from throwing.
    fs::remove_all(path_, ignored);
}

void mount_tmpfs(const fs::path& at, const std::string& options) {
    if (!own_namespace("mnt")) throw std::runtime_error("mounts only in a mount namespace");
    fs::create_directories(at);
    if (::mount("halvik-test", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
        fail("mount tmpfs on " + at.string());
}

void remount_read_only(const fs::path& at) {
    // Without MS_BIND the whole file system turns read-only, not just this one mount point.
    if (::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        fail("remount read-only " + at.string());
}

void bind_read_only(const fs::path& path) {
    if (!own_namespace("mnt")) throw std::runtime_error("mounts only in a mount namespace");
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        fail("bind " + path.string());
    // A second call is needed because the kernel ignores MS_RDONLY on the call that creates the
    // bind.
    if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        fail("remount bind read-only " + path.string());
}

void unmount(const fs::path& at) {
    if (::umount2(at.c_str(), MNT_DETACH) != 0) fail("umount " + at.string());
}

void drop_file_override_on_this_thread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) fail("capget");
    // These capabilities are numbers 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and fits the first
    // of the two 32-bit halves. Only the effective set is cleared; the permitted set stays.
    const unsigned dropped =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~dropped;
    if (::syscall(SYS_capset, &header, data) != 0) fail("capset");
}

void reset_connection(CSocket& socket) {
    // Lingering switched on with a time of zero makes the close send a reset, so it must be set
    // before Close().
    const linger hard{1, 0};
    ::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket.Close();
}

namespace {

// The accept queue of the socket listening on port, from /proc/net/tcp (its rx_queue field);
// nullopt when none listens there.
std::optional<unsigned long> accept_queue(unsigned port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (state != "0A") continue;  // listening
        if (std::stoul(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
        return std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return std::nullopt;
}

}  // namespace

void wait_until_accepted(unsigned port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto waiting = accept_queue(port);
        if (!waiting || *waiting == 0) return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the connection was never accepted");
        std::this_thread::yield();
    }
}

std::string narrow(const std::u16string& text) {
    return to_utf8(text);
}
std::u16string widen(const std::string& text) {
    return from_utf8(text);
}
