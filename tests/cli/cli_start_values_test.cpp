// Two ends with different start values: the receiver decodes a size that no sender meant, and
// refuses it before it acknowledges the header, so that neither end waits for what never comes
// and the sender never hears of a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/keystream.h"
#include "core/transfer_stream.h"
#include "tests/cli/cli_support.h"

namespace {

std::uint64_t size_mask_of(const keystream_words& value) {
    const keystream_words before = start_value_in_force();
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask = (mask << 8) | keystream_byte(state);
    put_start_value_in_force(before);
    return mask;
}

class cli_start_values_differ : public ::testing::TestWithParam<std::size_t> {};

TEST_P(cli_start_values_differ, the_receiver_refuses_the_header_and_both_ends_fail) {
    // With this pair every size of the table decodes to 2^53 or more at the receiver.
    const std::uint64_t masks = size_mask_of(default_start_value()) ^
                                size_mask_of(*parse_start_value(private_start_value).value);
    ASSERT_GE(masks, implausible_size);

    cli_folder sending_side, receiving_side;
    write_start_value(receiving_side, private_start_value);
    const bytes content = pattern_bytes(GetParam(), 4);
    write_bytes(sending_side / "source", content);
    const auto target = receiving_side / "target";
    write_bytes(target, pattern_bytes(500, 5));

    const std::string host = own_host();
    const std::string receiver_port = std::to_string(free_port());
    const std::string sender_port = std::to_string(free_port());
    child_process receiver({cli_binary(), "receive", target.string(), "--port", receiver_port,
                            "--from", host + ":" + sender_port, "--verbose"},
                           receiving_side.environment());
    ASSERT_TRUE(receiver.stderr_line("чакам връзка от изпращача")) << receiver.err();
    child_process sender({cli_binary(), "send", (sending_side / "source").string(), "--port",
                          sender_port, "--to", host + ":" + receiver_port},
                         sending_side.environment());

    // Both end at once (the waits' deadlines only catch a hang).
    EXPECT_EQ(receiver.wait(), 3);
    EXPECT_EQ(sender.wait(), 4);
    EXPECT_EQ(receiver.err().find("грешка при записа на данни във файла\n"),
              receiver.err().find("грешка"))
        << receiver.err();
    EXPECT_NE(receiver.err().find("изпращачът обяви " + std::to_string(GetParam() ^ masks) +
                                  " байта, а мястото за файла е "),
              std::string::npos)
        << receiver.err();
    EXPECT_NE(receiver.err().find("началните стойности на ключовия поток при двете страни "
                                  "вероятно се различават"),
              std::string::npos)
        << receiver.err();
    EXPECT_NE(sender.err().find("грешка в комуникацията"), std::string::npos) << sender.err();
    // Nothing stored, nothing left beside the old file.
    EXPECT_EQ(read_bytes(target), pattern_bytes(500, 5));
    EXPECT_EQ(receiving_side.entries(),
              (std::vector<std::string>{"config", "system-config", "target"}));
}

INSTANTIATE_TEST_SUITE_P(sizes, cli_start_values_differ,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                           std::size_t{4096}, std::size_t{4097},
                                           std::size_t{100000}, std::size_t{8} << 20),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
