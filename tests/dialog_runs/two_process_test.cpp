// End to end between two processes, each running one real dialog offscreen (dialog_driver),
// worked as their users would: each side's own number read off its dialog and typed into the
// other's. Runs in a network namespace of its own, so nothing leaves loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/sessions/loopback.h"

// The spawned driver gets this environment, so it runs with the same settings as the test itself.
extern char** environ;

namespace {

// One driver process, spoken to over pipes line by line.
class driver {
  public:
    explicit driver(const char* side) {
        int to_child[2], from_child[2];
        // Close-on-exec matters because a test runs two drivers. If the second inherited the write
        // end of the first one's input pipe, the first would not see its input end when this
        // object closes it.
        EXPECT_EQ(pipe2(to_child, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from_child, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates at 0 and 1 come without the close-on-exec flag, so of these pipes only
        // the child's standard input and output survive the exec.
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        char* const arguments[] = {const_cast<char*>(HALVIK_DIALOG_DRIVER), const_cast<char*>(side),
                                   nullptr};
        EXPECT_EQ(posix_spawn(&pid_, HALVIK_DIALOG_DRIVER, &actions, nullptr, arguments, environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copies of the child's ends. With from_child[1] still open here,
        // getline would never report the end after the driver exits, and await would hang.
        close(to_child[0]);
        close(from_child[1]);
        to_ = fdopen(to_child[1], "w");
        from_ = fdopen(from_child[0], "r");
    }

    // Closing the pipes before waitpid ends the driver's input and keeps it from blocking on a
    // full output pipe while this side waits for it.
    ~driver() {
        if (to_) fclose(to_);
        if (from_) fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    void tell(const std::string& line) {
        fputs((line + "\n").c_str(), to_);
        // Streams on a pipe are fully buffered, so an unflushed line would stay here while await
        // blocks for the answer.
        fflush(to_);
    }

    // The rest of the next line that starts with prefix; lines before it are kept.
    std::string await(const std::string& prefix) {
        for (;;) {
            char* raw = nullptr;
            std::size_t capacity = 0;
            const ssize_t length = getline(&raw, &capacity, from_);
            // End of input is recorded as a failure and gives an empty string, so the caller goes
            // on instead of waiting forever.
            if (length < 0) {
                free(raw);
                ADD_FAILURE() << "the driver ended before saying " << prefix;
                return {};
            }
            std::string line(raw, static_cast<std::size_t>(length));
            free(raw);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            // Searching from position 0 only matches at the start: "own 42" awaited with "own "
            // gives "42". The matching line is consumed and does not go into said.
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
            said.push_back(line);
        }
    }

    // The message boxes it reported so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& line : said) {
            if (line.rfind("message ", 0) == 0) texts.push_back(line.substr(8));
        }
        return texts;
    }

    std::vector<std::string> said;

  private:
    pid_t pid_ = 0;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

class two_processes : public testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override {
        if (!loopback_is_the_only_interface())
            GTEST_SKIP() << "needs a network namespace of its own";
        bring_loopback_up_if_isolated();
    }
    temp_folder folder;
};

TEST_P(two_processes, carry_a_file_byte_for_byte) {
    const auto content = pattern_bytes(GetParam(), 5);
    write_bytes(folder.path() / "source", content);
    driver receiver("receive");
    driver sender("send");
    const std::string receiver_number = receiver.await("own ");
    const std::string sender_number = sender.await("own ");

    receiver.tell("peer " + sender_number);
    receiver.tell("file " + (folder.path() / "received").string());
    sender.tell("peer " + receiver_number);
    sender.tell("file " + (folder.path() / "source").string());
    receiver.tell("ok");
    // The sender starts only once the receiver has reported that it is waiting, so that its
    // connection finds someone there.
    receiver.await("waiting");
    sender.tell("ok");
    sender.await("done");
    receiver.await("done");

    // Only lines that await has read past are counted, so these checks come after both sides have
    // said they are done.
    EXPECT_EQ(sender.messages(), std::vector<std::string>{});
    EXPECT_EQ(receiver.messages(), std::vector<std::string>{});
    EXPECT_NE(receiver.await("own "), receiver_number);
    EXPECT_NE(sender.await("own "), sender_number);
    EXPECT_EQ(read_bytes(folder.path() / "received"), content);
    receiver.tell("cancel");
    sender.tell("cancel");
    receiver.await("closed");
    sender.await("closed");
}

// An empty file, a single byte, one byte more than 4096, and 10 MiB (10485760 bytes).
INSTANTIATE_TEST_SUITE_P(sizes, two_processes, testing::Values(0, 1, 4097, std::size_t{10} << 20));

}  // namespace
