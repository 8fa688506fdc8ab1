// One run of a real session per row, against a scripted peer on loopback or a prepared file
// system. Every row checks the same four things: the messages shown, no descriptor left
// open, no partial file left behind, and every file that was there before the run unchanged
// unless the run succeeded in replacing its own target.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/keystream.h"
#include "platform/file.h"
#include "platform/socket.h"
#include "platform/winsock.h"
#include "reliability_support.h"
#include "sessions/messages.h"

namespace fs = std::filesystem;

namespace {

enum class place {
    plain,                   // a writable folder
    full_file_system,        // the target's folder is a 64 KiB tmpfs
    fills_after_header,      // that tmpfs, filled up by another file once the size is agreed
    read_only_mount,         // the target's folder is a tmpfs remounted read-only
    read_only_folder,        // the target's folder has mode 0555
    write_only_folder,       // the target's folder has mode 0300: written into, never read
    drop_folder,             // the target's folder is another user's, of mode 1733
    target_is_folder,        // the target path names a folder
    target_is_fifo,          // the target path names a pipe nobody reads
    read_only_target,        // the target exists with mode 0444
    read_only_target_mount,  // the target exists, bind-mounted read-only over itself
    unreadable_source,       // the source has mode 0000
    source_is_folder,        // the source path names a folder
    source_is_fifo,          // the source path names a pipe nobody writes
};

enum class peer_end { close, reset };
enum class source_change { none, shrink, grow };  // done by the receiver once it has the header

constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();
constexpr std::size_t content_size = 2 * 4096 + 1808;  // chunks of 4096, 4096 and 1808

struct fault_row {
    const char* name;
    session_role side;
    place where = place::plain;
    bool existing_target = true;  // receive: a file of the user's at the target path already
    // receive: bytes of the stream the scripted sender sends before it ends;
    // send: acknowledgements the scripted receiver gives before it ends (0: none, after the
    // header arrived), or at_accept to end the connection before reading anything.
    std::size_t extent = whole;
    peer_end end = peer_end::close;
    source_change change = source_change::none;
    std::size_t size = content_size;
    std::vector<std::u16string_view> messages{};
    bool connects = true;  // false: the run ends before any connection
};

constexpr std::size_t at_accept = whole - 1;
// receive: the whole stream, with the connection ended before the last acknowledgement is read.
constexpr std::size_t before_last_ack = whole - 2;

std::ostream& operator<<(std::ostream& out, const fault_row& row) {
    return out << row.name;
}

using messages::communication_error;
using messages::file_cannot_be_opened;
using messages::file_read_error;
using messages::file_write_error;

constexpr std::size_t chunk = 4096;
constexpr std::size_t header = 8;

// clang-format off
const fault_row rows[] = {
    // The receiving session against a sender that ends the connection at each step.
    {"receive_whole_stream", session_role::receive},
    {"receive_whole_stream_new_target", session_role::receive, place::plain, false},
    {"receive_sender_closes_at_connect", session_role::receive, place::plain, true, 0, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_closes_mid_header", session_role::receive, place::plain, true, 5, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_closes_after_header", session_role::receive, place::plain, true, header, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_closes_mid_first_chunk", session_role::receive, place::plain, true, header + 1000, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_closes_after_first_chunk", session_role::receive, place::plain, false, header + chunk, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_closes_mid_last_chunk", session_role::receive, place::plain, true, header + 2 * chunk + 1807, peer_end::close, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_at_connect", session_role::receive, place::plain, true, 0, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_mid_header", session_role::receive, place::plain, true, 5, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_after_header", session_role::receive, place::plain, true, header, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_mid_first_chunk", session_role::receive, place::plain, false, header + 1000, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_after_first_chunk", session_role::receive, place::plain, true, header + chunk, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"receive_sender_resets_mid_last_chunk", session_role::receive, place::plain, true, header + 2 * chunk + 1807, peer_end::reset, source_change::none, content_size, {communication_error}},

    // A sender that goes once it has sent everything: the file stands in place, whether or not
    // its last acknowledgement reaches anyone.
    {"receive_sender_closes_before_last_ack", session_role::receive, place::plain, true, before_last_ack, peer_end::close},
    {"receive_sender_resets_before_last_ack", session_role::receive, place::plain, true, before_last_ack, peer_end::reset},
    {"receive_empty_file_sender_closes_before_its_ack", session_role::receive, place::plain, true, before_last_ack, peer_end::close, source_change::none, 0},
    {"receive_empty_file_sender_resets_before_its_ack", session_role::receive, place::plain, false, before_last_ack, peer_end::reset, source_change::none, 0},

    // The receiving session and the file system under its target.
    {"receive_onto_full_file_system", session_role::receive, place::full_file_system, true, whole, peer_end::close, source_change::none, 200 * 1024, {file_write_error}},
    {"receive_onto_full_file_system_new_target", session_role::receive, place::full_file_system, false, whole, peer_end::close, source_change::none, 200 * 1024, {file_write_error}},
    {"receive_disk_fills_during_the_transfer", session_role::receive, place::fills_after_header, true, whole, peer_end::close, source_change::none, content_size, {file_write_error}},
    {"receive_disk_fills_during_the_transfer_new_target", session_role::receive, place::fills_after_header, false, whole, peer_end::close, source_change::none, content_size, {file_write_error}},
    {"receive_into_read_only_mount", session_role::receive, place::read_only_mount, true, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_into_read_only_mount_new_target", session_role::receive, place::read_only_mount, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_into_read_only_folder", session_role::receive, place::read_only_folder, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_into_write_only_folder", session_role::receive, place::write_only_folder},
    {"receive_into_write_only_folder_new_target", session_role::receive, place::write_only_folder, false},
    {"receive_into_drop_folder", session_role::receive, place::drop_folder, false},
    {"receive_onto_a_folder", session_role::receive, place::target_is_folder, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_onto_a_pipe", session_role::receive, place::target_is_fifo, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_onto_read_only_file", session_role::receive, place::read_only_target, true, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"receive_onto_read_only_mounted_file", session_role::receive, place::read_only_target_mount, true, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},

    // The sending session against a receiver that ends the connection at each step.
    {"send_whole_file", session_role::send},
    {"send_empty_file", session_role::send, place::plain, false, whole, peer_end::close, source_change::none, 0},
    {"send_receiver_closes_at_accept", session_role::send, place::plain, false, at_accept, peer_end::close, source_change::none, content_size, {communication_error}},
    {"send_receiver_closes_before_header_ack", session_role::send, place::plain, false, 0, peer_end::close, source_change::none, content_size, {communication_error}},
    {"send_receiver_closes_before_first_chunk_ack", session_role::send, place::plain, false, 1, peer_end::close, source_change::none, content_size, {communication_error}},
    {"send_receiver_closes_before_last_chunk_ack", session_role::send, place::plain, false, 3, peer_end::close, source_change::none, content_size, {communication_error}},
    // The handshake is over before the receiver's program accepts, so its reset can reach the
    // sender before its connect has returned or after: either way the connection was made,
    // and the reset is the stream's, whatever the timing.
    {"send_receiver_resets_at_accept", session_role::send, place::plain, false, at_accept, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"send_receiver_resets_before_header_ack", session_role::send, place::plain, false, 0, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"send_receiver_resets_before_first_chunk_ack", session_role::send, place::plain, false, 1, peer_end::reset, source_change::none, content_size, {communication_error}},
    {"send_receiver_resets_before_last_chunk_ack", session_role::send, place::plain, false, 3, peer_end::reset, source_change::none, content_size, {communication_error}},

    // The sending session and its source file.
    {"send_unreadable_source", session_role::send, place::unreadable_source, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"send_folder_as_source", session_role::send, place::source_is_folder, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"send_pipe_as_source", session_role::send, place::source_is_fifo, false, whole, peer_end::close, source_change::none, content_size, {file_cannot_be_opened}, false},
    {"send_source_shrinking", session_role::send, place::plain, false, whole, peer_end::close, source_change::shrink, content_size, {file_read_error}},
    {"send_source_growing", session_role::send, place::plain, false, whole, peer_end::close, source_change::grow},
};
// clang-format on

// A raw sender: sends the stream of content unit by unit (header, then chunks), reads the
// acknowledgement of every unit it completes, and ends the connection after extent bytes
// (before_last_ack: after all of them, without the last acknowledgement).
void scripted_sender(CSocket& peer, const bytes& content, std::size_t extent, peer_end end,
                     unsigned receiver_port, const std::function<void()>& size_agreed = {}) {
    // A reset before the receiver has taken the connection would reach nobody.
    if (end == peer_end::reset) wait_until_accepted(receiver_port);
    const bytes wire = encode_stream(content);
    const std::size_t stop = std::min(extent, wire.size());
    std::size_t sent = 0;
    std::size_t unit_end = header;
    while (sent < stop) {
        const std::size_t upto = std::min(unit_end, stop);
        if (peer.Send(wire.data() + sent, upto - sent) == SOCKET_ERROR) break;
        sent = upto;
        if (sent < unit_end) break;
        if (sent == wire.size() && extent == before_last_ack) break;
        unsigned char ack = 0;
        if (peer.Receive(&ack, 1) != 1) break;  // the receiver gave up
        if (unit_end == header && size_agreed) size_agreed();
        unit_end = std::min(unit_end + chunk, wire.size());
    }
    if (end == peer_end::reset) {
        reset_connection(peer);
        return;
    }
    // Every acknowledgement owed has been read, so this close is an orderly one.
    peer.Close();
}

// A raw receiver: accepts one connection, reads the header and the chunks, acknowledges
// acks of them, changes the source once it has the header if asked, and ends the
// connection. Returns the content it decoded.
bytes scripted_receiver(CSocket& listener, std::size_t acks, peer_end end, source_change change,
                        const fs::path& source) {
    CSocket connection;
    if (!listener.Accept(connection)) return {};
    const auto finish = [&] {
        if (end == peer_end::reset) {
            reset_connection(connection);
        } else {
            connection.Close();
        }
    };
    if (acks == at_accept) {
        finish();
        return {};
    }
    const auto read_exactly = [&](unsigned char* into, std::size_t count) {
        std::size_t got = 0;
        while (got < count) {
            const long n = connection.Receive(into + got, count - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };

    keystream_state keystream;
    keystream_seed(keystream);
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask = (mask << 8) | keystream_byte(keystream);
    unsigned char head[header];
    bytes content;
    if (!read_exactly(head, header)) {
        finish();
        return content;
    }
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = (size << 8) | head[i];
    size ^= mask;

    if (change == source_change::shrink) fs::resize_file(source, fs::file_size(source) / 2);
    if (change == source_change::grow) {
        bytes longer = read_bytes(source);
        const bytes more = pattern_bytes(3000, 99);
        longer.insert(longer.end(), more.begin(), more.end());
        write_bytes(source, longer);
    }

    std::size_t given = 0;
    const unsigned char ack = 1;
    while (given < acks) {
        if (connection.Send(&ack, 1) == SOCKET_ERROR) break;
        ++given;
        if (content.size() >= size) break;
        unsigned char piece[chunk];
        const std::size_t n = std::min<std::uint64_t>(chunk, size - content.size());
        if (!read_exactly(piece, n)) break;
        for (std::size_t i = 0; i < n; ++i) content.push_back(piece[i] ^ keystream_byte(keystream));
    }
    if (end == peer_end::close && acks == whole) {
        // Everything taken: wait for the sender's own close before closing.
        unsigned char rest = 0;
        while (connection.Receive(&rest, 1) > 0) {
        }
    }
    finish();
    return content;
}

class fault_matrix : public testing::TestWithParam<fault_row> {};

TEST_P(fault_matrix, run_ends_cleanly) {
    const fault_row& row = GetParam();
    scratch_folder scratch;
    const fs::path folder = scratch.path() / "files";
    fs::create_directories(folder);
    if (row.where == place::full_file_system || row.where == place::read_only_mount ||
        row.where == place::fills_after_header)
        mount_tmpfs(folder, "size=64k,mode=0755");

    const bytes content = pattern_bytes(row.size);
    const fs::path target = folder / "target.bin";
    const fs::path source = scratch.path() / "source.bin";
    // A file of the user's beside the target, and the user's old file at the target path.
    write_bytes(folder / "neighbour.txt", pattern_bytes(1000, 7));
    if (row.existing_target) write_bytes(target, pattern_bytes(3000, 3));
    if (row.side == session_role::receive) {
    } else if (row.where == place::source_is_folder) {
        fs::create_directories(source);
    } else if (row.where == place::source_is_fifo) {
        ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    } else {
        write_bytes(source, content);
    }
    switch (row.where) {
        case place::read_only_mount:
            remount_read_only(folder);
            break;
        case place::read_only_folder:
            fs::permissions(folder, fs::perms(0555));
            break;
        case place::write_only_folder:
            fs::permissions(folder, fs::perms(0300));
            break;
        case place::drop_folder:
            ASSERT_EQ(::chown(folder.c_str(), 1234, 1234), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 01733), 0);
            break;
        case place::target_is_folder:
            fs::create_directories(target);
            write_bytes(target / "inside.txt", pattern_bytes(10, 5));
            break;
        case place::target_is_fifo:
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
            break;
        case place::read_only_target:
            fs::permissions(target, fs::perms(0444));
            break;
        case place::read_only_target_mount:
            bind_read_only(target);
            break;
        case place::unreadable_source:
            fs::permissions(source, fs::perms::none);
            break;
        default:
            break;
    }

    test_view view;
    const std::size_t descriptors = open_descriptors();
    CSocket peer;
    ASSERT_TRUE(peer.Create(0));
    if (row.side == session_role::receive) {
        view.file_name() = widen(target.string());
        view.peer_number() = own_number_of(peer);
    } else {
        view.file_name() = widen(source.string());
        ASSERT_EQ(winsock::listen(peer.handle(), 1), 0);
        view.peer_number() = u"127.0.0.1:" + widen(std::to_string(port_of(peer)));
    }
    const unsigned session_port = view.own_port();

    const auto before = snapshot(scratch.path());
    bytes received;
    {
        const bool without_override =
            row.where == place::read_only_folder || row.where == place::write_only_folder ||
            row.where == place::drop_folder || row.where == place::read_only_target ||
            row.where == place::unreadable_source;
        background_session run(view, row.side, {without_override});
        if (row.connects && row.side == session_role::receive) {
            ASSERT_TRUE(peer.Connect("127.0.0.1", session_port));
            // Another program takes the room that was there when the size was agreed.
            const auto fill_up = [&] {
                std::ofstream filler(folder / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), block.size())) {
                }
            };
            scripted_sender(peer, content, row.extent, row.end, session_port,
                            row.where == place::fills_after_header ? std::function<void()>(fill_up)
                                                                   : std::function<void()>());
        } else if (row.connects) {
            received = scripted_receiver(peer, row.extent, row.end, row.change, source);
        }
    }
    peer.Close();
    if (row.where == place::fills_after_header) fs::remove(folder / "filler");

    EXPECT_EQ(view.messages, std::vector<std::u16string>(row.messages.begin(), row.messages.end()));
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(view.renewals, row.connects ? 1 : 0);

    // The file system afterwards: as before, but for the target a successful reception
    // replaced and the source this test itself changed.
    auto expected = before;
    const bool succeeded = row.messages.empty();
    if (row.side == session_role::receive && succeeded) expected[target.string()] = content;
    if (row.change != source_change::none) expected[source.string()] = read_bytes(source);
    if (row.where == place::unreadable_source) {
        fs::permissions(source, fs::perms(0644));
        expected[source.string()] = content;
    }
    const auto after = snapshot(scratch.path());
    EXPECT_EQ(after.size(), expected.size()) << "a file was left behind or removed";
    for (const auto& [path, old] : expected) {
        const auto found = after.find(path);
        ASSERT_NE(found, after.end()) << path << " is gone";
        EXPECT_TRUE(found->second == old) << path << " changed";
    }
    if (row.side == session_role::send && succeeded) {
        EXPECT_EQ(received, content);
    }
}

INSTANTIATE_TEST_SUITE_P(rows, fault_matrix, testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// What the receiving session does to each kind of thing at its target path. A row runs once
// to success and once against a sender that stops after the first chunk; either way nothing
// but the file the target reaches may change, and that one only in content.
enum class target_kind {
    none,
    private_file,      // 0600
    foreign_file,      // 0640, of another owner and group
    link,              // to a 0600 file beside it
    link_to_link,      // through a second link to that file
    dangling_link,     // to a name with nothing there
    link_loop,         // two links naming each other
    fifo,              // with a reader
    character_device,  // the null device, made in this test's own file system
    folder,
    sticky_foreign,  // a 0666 file of another user in a sticky folder of a third
    sticky_own,      // a file of the receiving user's in that folder
    mounted_file,    // a file bound over itself: it opens for writing but cannot be replaced
};

struct kind_row {
    const char* name;
    target_kind kind;
    bool opens;  // false: file cannot be opened, before any connection
};

std::ostream& operator<<(std::ostream& out, const kind_row& row) {
    return out << row.name;
}

const kind_row kind_rows[] = {
    {"new_file", target_kind::none, true},
    {"private_file", target_kind::private_file, true},
    {"file_of_another_owner", target_kind::foreign_file, true},
    {"link", target_kind::link, true},
    {"link_to_link", target_kind::link_to_link, true},
    {"dangling_link", target_kind::dangling_link, true},
    {"link_loop", target_kind::link_loop, false},
    {"fifo", target_kind::fifo, true},
    {"character_device", target_kind::character_device, true},
    {"folder", target_kind::folder, false},
    {"file_of_another_in_sticky_folder", target_kind::sticky_foreign, false},
    {"own_file_in_sticky_folder", target_kind::sticky_own, true},
    {"file_with_a_mount_on_it", target_kind::mounted_file, false},
};

constexpr uid_t other_user = 1234;
constexpr gid_t other_group = 1235;
constexpr uid_t third_user = 1236;

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string fingerprint(const bytes& content) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : content) hash = (hash ^ byte) * 1099511628211ull;
    std::ostringstream text;
    text << content.size() << "#" << std::hex << hash;
    return text.str();
}

// Every entry under folder, links not followed: kind, mode, owner, group, link count, and
// what it holds (a regular file's bytes, a link's text, a device's number).
void describe_into(const fs::path& root, const fs::path& folder,
                   std::map<std::string, std::string>& entries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0) continue;
        std::ostringstream text;
        text << std::oct << status.st_mode << std::dec << " " << status.st_uid << ":"
             << status.st_gid << " x" << status.st_nlink << " ";
        if (S_ISREG(status.st_mode)) {
            text << fingerprint(read_bytes(entry.path()));
        } else if (S_ISLNK(status.st_mode)) {
            text << fs::read_symlink(entry.path()).string();
        } else if (S_ISCHR(status.st_mode)) {
            text << major(status.st_rdev) << "," << minor(status.st_rdev);
        } else if (S_ISDIR(status.st_mode)) {
            describe_into(root, entry.path(), entries);
        }
        entries[entry.path().lexically_relative(root).string()] = text.str();
    }
}

std::map<std::string, std::string> describe(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    describe_into(folder, folder, entries);
    return entries;
}

// The target path of each kind, made in folder; returns the path the run receives into.
fs::path make_target(target_kind kind, const fs::path& folder) {
    const fs::path target = folder / "target.bin";
    const bytes old = pattern_bytes(3000, 3);
    switch (kind) {
        case target_kind::none:
            break;
        case target_kind::private_file:
            write_bytes(target, old);
            fs::permissions(target, fs::perms(0600));
            break;
        case target_kind::foreign_file:
            write_bytes(target, old);
            EXPECT_EQ(::chown(target.c_str(), other_user, other_group), 0);
            fs::permissions(target, fs::perms(0640));
            break;
        case target_kind::link:
        case target_kind::link_to_link:
            write_bytes(folder / "real.bin", old);
            fs::permissions(folder / "real.bin", fs::perms(0600));
            if (kind == target_kind::link) {
                fs::create_symlink("real.bin", target);
            } else {
                fs::create_symlink("real.bin", folder / "middle.bin");
                fs::create_symlink("middle.bin", target);
            }
            break;
        case target_kind::dangling_link:
            fs::create_symlink("named.bin", target);
            break;
        case target_kind::link_loop:
            fs::create_symlink("other.bin", target);
            fs::create_symlink("target.bin", folder / "other.bin");
            break;
        case target_kind::fifo:
            EXPECT_EQ(::mkfifo(target.c_str(), 0644), 0);
            break;
        case target_kind::character_device:
            EXPECT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
        case target_kind::folder:
            fs::create_directories(target);
            write_bytes(target / "inside.txt", pattern_bytes(10, 5));
            break;
        case target_kind::sticky_foreign:
        case target_kind::sticky_own: {
            const fs::path sticky = folder / "sticky";
            fs::create_directories(sticky);
            EXPECT_EQ(::chown(sticky.c_str(), third_user, third_user), 0);
            EXPECT_EQ(::chmod(sticky.c_str(), 01777), 0);
            write_bytes(sticky / "target.bin", old);
            EXPECT_EQ(::chmod((sticky / "target.bin").c_str(), 0666), 0);
            if (kind == target_kind::sticky_foreign) {
                EXPECT_EQ(::chown((sticky / "target.bin").c_str(), other_user, other_group), 0);
            }
            return sticky / "target.bin";
        }
        case target_kind::mounted_file:
            write_bytes(target, old);
            EXPECT_EQ(::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0);
            break;
    }
    return target;
}

// The name under folder whose content a successful run replaces or creates.
std::string reached_name(target_kind kind) {
    switch (kind) {
        case target_kind::link:
        case target_kind::link_to_link:
            return "real.bin";
        case target_kind::dangling_link:
            return "named.bin";
        case target_kind::sticky_own:
            return "sticky/target.bin";
        default:
            return "target.bin";
    }
}

// The third parameter: new files with a hidden name from the start, the way a file system
// without unnamed files goes.
class target_kinds : public testing::TestWithParam<std::tuple<kind_row, bool, bool>> {
  protected:
    void SetUp() override {
        if (std::get<2>(GetParam())) ::setenv("HALVIK_NAMED_NEW_FILES", "1", 1);
    }
    void TearDown() override { ::unsetenv("HALVIK_NAMED_NEW_FILES"); }
};

TEST_P(target_kinds, change_nothing_but_the_content_they_reach) {
    const auto& [row, sender_completes, named_new_files] = GetParam();
    scratch_folder scratch;
    const fs::path folder = scratch.path() / "files";
    fs::create_directories(folder);
    mount_tmpfs(folder, "size=1m,mode=0755");
    const fs::path target = make_target(row.kind, folder);

    // A pipe needs a reader for the open for writing to succeed, as any writer's would.
    int reader = -1;
    if (row.kind == target_kind::fifo) reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);

    const bytes content = pattern_bytes(content_size);
    const auto before = describe(folder);
    test_view view;
    CSocket peer;
    ASSERT_TRUE(peer.Create(0));
    view.file_name() = widen(target.string());
    view.peer_number() = own_number_of(peer);
    const unsigned session_port = view.own_port();
    {
        const bool sticky =
            row.kind == target_kind::sticky_foreign || row.kind == target_kind::sticky_own;
        background_session run(view, session_role::receive, {sticky});
        if (row.opens) {
            ASSERT_TRUE(peer.Connect("127.0.0.1", session_port));
            scripted_sender(peer, content, sender_completes ? whole : header + chunk,
                            peer_end::close, session_port);
        }
    }
    peer.Close();

    const bool succeeded = row.opens && sender_completes;
    if (!row.opens) {
        EXPECT_EQ(view.messages,
                  std::vector<std::u16string>{std::u16string(file_cannot_be_opened)});
    } else if (!succeeded) {
        EXPECT_EQ(view.messages, std::vector<std::u16string>{std::u16string(communication_error)});
    } else {
        EXPECT_TRUE(view.messages.empty());
    }

    auto expected = before;
    const bool regular_target =
        row.kind != target_kind::fifo && row.kind != target_kind::character_device;
    if (succeeded && regular_target) {
        const std::string name = reached_name(row.kind);
        const std::string written = fingerprint(content);
        if (expected.count(name)) {
            std::string& entry = expected[name];
            entry = entry.substr(0, entry.find(" x")) + " x1 " + written;
        } else {
            // A file that did not exist gets what any new file gets: 0666 less the umask.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            std::ostringstream text;
            text << std::oct << (S_IFREG | (0666 & ~mask)) << std::dec << " 0:0 x1 " << written;
            expected[name] = text.str();
        }
    }
    EXPECT_EQ(describe(folder), expected);

    if (reader >= 0) {
        bytes arrived(content.size() + 1);
        const ssize_t n = ::read(reader, arrived.data(), arrived.size());
        ::close(reader);
        if (succeeded) {
            ASSERT_EQ(n, static_cast<ssize_t>(content.size()));
            arrived.resize(static_cast<std::size_t>(n));
            EXPECT_EQ(arrived, content);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(rows, target_kinds,
                         testing::Combine(testing::ValuesIn(kind_rows), testing::Bool(),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_received" : "_sender_stops") +
                                    (std::get<2>(info.param) ? "_named" : "");
                         });

// Both real sessions, where the receiver cannot store the file: refused at once, before the
// header is acknowledged, when it is too large for the disk; failed after the last chunk has
// arrived when the rename is refused. Either way the last acknowledgement never leaves, so the
// sender fails too instead of reporting success.
enum class store_fault {
    none,
    too_large,       // the target's file system has room for all but the last byte
    rename_refused,  // the target becomes a mount point once the receiver waits
};

struct store_row {
    const char* name;
    store_fault fault;
    bool existing_target;
    bool flush_at_end;
    std::size_t size = content_size;  // 0 for too_large: whatever is one byte too many
    const char* disk = "size=64k";    // the tmpfs under the target
};

std::ostream& operator<<(std::ostream& out, const store_row& row) {
    return out << row.name;
}

const store_row store_rows[] = {
    {"stored", store_fault::none, true, false},
    {"stored_with_flush_at_end", store_fault::none, true, true},
    {"stored_empty_file", store_fault::none, false, false, 0},
    {"one_byte_too_large", store_fault::too_large, false, false, 65537},
    // The old file still takes its room while the new one arrives beside it.
    {"one_byte_too_large_beside_the_old_file", store_fault::too_large, true, false, 0},
    {"one_byte_too_large_with_flush_at_end", store_fault::too_large, true, true, 0},
    {"ten_mib_onto_a_one_mib_disk", store_fault::too_large, true, false, 10 << 20, "size=1m"},
    {"rename_refused", store_fault::rename_refused, true, false},
    {"rename_refused_with_flush_at_end", store_fault::rename_refused, true, true},
    {"rename_refused_for_an_empty_file", store_fault::rename_refused, true, false, 0},
};

class store_failures : public testing::TestWithParam<store_row> {};

TEST_P(store_failures, fail_both_ends_and_leave_the_target_as_it_was) {
    const store_row& row = GetParam();
    scratch_folder scratch;
    const fs::path folder = scratch.path() / "files";
    fs::create_directories(folder);
    mount_tmpfs(folder, std::string(row.disk) + ",mode=0755");
    const fs::path target = folder / "target.bin";
    if (row.existing_target) write_bytes(target, pattern_bytes(3000, 3));
    std::size_t size = row.size;
    if (row.fault == store_fault::too_large && size == 0)
        size = static_cast<std::size_t>(fs::space(folder).available) + 1;
    const bytes content = pattern_bytes(size);
    const fs::path source = scratch.path() / "source.bin";
    write_bytes(source, content);
    const auto before = snapshot(folder);

    test_view receiver;
    receiver.options.flush_each_chunk = !row.flush_at_end;
    test_view sender;
    receiver.file_name() = widen(target.string());
    receiver.peer_number() = sender.own_number();
    sender.file_name() = widen(source.string());
    sender.peer_number() = u"127.0.0.1:" + widen(std::to_string(receiver.own_port()));
    const std::size_t descriptors = open_descriptors();
    {
        background_session receiving(receiver, session_role::receive);
        if (row.fault == store_fault::rename_refused) {
            ASSERT_EQ(::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0);
        }
        background_session sending(sender, session_role::send);
    }
    if (row.fault == store_fault::rename_refused) unmount(target);
    EXPECT_EQ(open_descriptors(), descriptors);

    if (row.fault == store_fault::none) {
        EXPECT_TRUE(sender.messages.empty());
        EXPECT_TRUE(receiver.messages.empty());
        EXPECT_EQ(read_bytes(target), content);
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"target.bin"});
        return;
    }
    EXPECT_EQ(sender.messages, std::vector<std::u16string>{std::u16string(communication_error)});
    EXPECT_EQ(receiver.messages, std::vector<std::u16string>{std::u16string(file_write_error)});
    // It failed where the row says: a size too large before the first chunk; a refused rename
    // once every chunk was written (one position for each, then the reset).
    const std::size_t chunks = (size + chunk - 1) / chunk;
    const std::size_t written = row.fault == store_fault::too_large ? 0 : chunks;
    EXPECT_EQ(receiver.bar.positions.size(), written == 0 ? 0 : written + 1);
    if (row.fault == store_fault::too_large) {
        EXPECT_TRUE(sender.bar.positions.empty());
    }
    EXPECT_EQ(snapshot(folder), before);
    EXPECT_EQ(folder_names(folder).size(), before.size()) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(rows, store_failures, testing::ValuesIn(store_rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
