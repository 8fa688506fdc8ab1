#include "core/keystream_fast.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/keystream.h"

namespace {

std::vector<keystream_path> available_paths() {
    std::vector<keystream_path> paths;
    for (keystream_path p : {keystream_path::portable, keystream_path::x86_scalar,
                             keystream_path::avx2, keystream_path::bmi2})
        if (keystream_path_available(p)) paths.push_back(p);
    return paths;
}

const char* path_name(keystream_path p) {
    switch (p) {
        case keystream_path::portable:
            return "portable";
        case keystream_path::x86_scalar:
            return "x86_scalar";
        case keystream_path::avx2:
            return "avx2";
        case keystream_path::bmi2:
            return "bmi2";
    }
    return "?";
}

keystream_state seeded_with(const keystream_words& value) {
    put_start_value_in_force(value);
    keystream_state state;
    keystream_seed(state);
    put_start_value_in_force(default_start_value());
    return state;
}

keystream_words random_start_value(std::mt19937_64& rng) {
    keystream_words value;
    for (auto& w : value) w = static_cast<std::uint32_t>(rng());
    value[7] &= 0x7FFFFFFFu;
    return value;
}

// Takes expected.size() bytes from fast in pieces the way a caller might: sizes 0, 1, 7, 4096
// or anything up to 100000 (cut at the end), fill and xor_into mixed. Returns the first offset
// where they differ from expected, or -1.
long long first_difference_in_pieces(const std::vector<std::uint8_t>& expected,
                                     keystream_fast& fast, std::mt19937_64& rng) {
    std::vector<std::uint8_t> got, data;
    std::size_t done = 0;
    while (done < expected.size()) {
        constexpr std::size_t sizes[] = {0, 1, 7, 4096};
        const std::size_t pick = rng() % 5;
        std::size_t n = pick < 4 ? sizes[pick] : rng() % 100001;
        n = std::min(n, expected.size() - done);
        got.resize(n);
        if (rng() % 2 == 0) {
            fast.fill(got.data(), n);
        } else {
            data.resize(n);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            got = data;
            fast.xor_into(got.data(), n);
            for (std::size_t i = 0; i < n; ++i) got[i] ^= data[i];
        }
        for (std::size_t i = 0; i < n; ++i)
            if (got[i] != expected[done + i]) return static_cast<long long>(done + i);
        done += n;
    }
    return -1;
}

// The reference's bytes a chunk at a time, each chunk checked against every generator.
// Returns per generator the first offset that differs, or -1.
std::vector<long long> first_differences(keystream_state reference,
                                         std::vector<keystream_fast>& fast, std::size_t total,
                                         std::uint64_t pattern_seed) {
    constexpr std::size_t chunk = std::size_t{1} << 18;
    std::mt19937_64 rng(pattern_seed);
    std::vector<long long> result(fast.size(), -1);
    std::vector<std::uint8_t> expected;
    for (std::size_t done = 0; done < total; done += expected.size()) {
        expected.resize(std::min(chunk, total - done));
        for (auto& b : expected) b = keystream_byte(reference);
        for (std::size_t g = 0; g < fast.size(); ++g) {
            if (result[g] != -1) continue;
            const long long at = first_difference_in_pieces(expected, fast[g], rng);
            if (at != -1) result[g] = static_cast<long long>(done) + at;
        }
    }
    return result;
}

// The reference's own word on degeneracy: the all-zero state is a fixed point that a
// degenerate state reaches within a few hundred clocks (the carry halves towards its final
// range, then the register drains), so 65536 clocks decide it.
bool reaches_zero_by_clocking(keystream_state state) {
    for (int i = 0; i < 65536; ++i) {
        bool zero = state.carry == 0;
        for (std::uint32_t w : state.register_bits) zero = zero && w == 0;
        if (zero) return true;
        keystream_bit(state);
    }
    return false;
}

// The reference's own word on constant bytes: past a transient of 2^17 clocks, the data bits
// of the next 2^18 clocks each equal the one eight bits on. The raw cycles this is used on
// are far shorter than the window.
bool bytes_constant_by_clocking(keystream_state state) {
    bool next_is_data = true;
    std::vector<int> data;
    for (int i = 0; i < (1 << 17) + (1 << 18); ++i) {
        const int bit = keystream_bit(state);
        if (next_is_data) {
            if (i >= (1 << 17)) data.push_back(bit);
            next_is_data = false;
        } else if (bit) {
            next_is_data = true;
        }
    }
    if (data.size() < 64) return false;  // runs out into zeros: degenerate, not constant
    for (std::size_t i = 0; i + 8 < data.size(); ++i)
        if (data[i] != data[i + 8]) return false;
    return true;
}

keystream_state loaded(const keystream_words& reg, const keystream_words& taps,
                       std::int32_t carry) {
    keystream_state state;
    state.register_bits = reg;
    state.tap_mask = taps;
    state.carry = carry;
    return state;
}

keystream_words with_bits(std::initializer_list<int> positions) {
    keystream_words w{};
    for (int p : positions) w[p / 32] |= 1u << (p % 32);
    return w;
}

keystream_words all_below_255() {
    keystream_words w;
    w.fill(0xFFFFFFFFu);
    w[7] = 0x7FFFFFFFu;
    return w;
}

// 16 seedings of 4 MiB each, every one checked against the bit-serial reference on every
// path the CPU has; the reference makes about a megabyte a second, so each seeding runs on a
// thread of its own.
TEST(KeystreamFast, SixtyFourMebibytesAgreeWithTheReferenceOnEveryPath) {
    constexpr std::size_t per_seeding = std::size_t{4} << 20;
    std::mt19937_64 rng(20261218);
    std::vector<keystream_state> seedings;
    seedings.push_back(seeded_with(default_start_value()));
    while (seedings.size() < 16) seedings.push_back(seeded_with(random_start_value(rng)));

    // Each path alone, and with two threads making its segments ahead once the first MiB
    // has been taken.
    const std::vector<keystream_path> paths = available_paths();
    constexpr unsigned helper_counts[] = {0, 2};
    std::vector<std::vector<long long>> result(seedings.size());
    std::vector<std::thread> threads;
    for (std::size_t s = 0; s < seedings.size(); ++s)
        threads.emplace_back([&, s] {
            std::vector<keystream_fast> fast;
            for (keystream_path p : paths)
                for (unsigned helpers : helper_counts)
                    fast.emplace_back(seedings[s], p, keystream_helping{.threads = helpers});
            result[s] = first_differences(seedings[s], fast, per_seeding, s);
        });
    for (auto& t : threads) t.join();
    for (std::size_t s = 0; s < seedings.size(); ++s)
        for (std::size_t p = 0; p < paths.size(); ++p)
            for (std::size_t h = 0; h < std::size(helper_counts); ++h)
                EXPECT_EQ(result[s][p * std::size(helper_counts) + h], -1)
                    << "seeding " << s << " on the " << path_name(paths[p]) << " path with "
                    << helper_counts[h] << " helpers";
}

struct state_case {
    const char* name;
    keystream_state state;
};

keystream_state seeded_then(std::size_t bytes) {
    keystream_state state;
    keystream_seed(state);
    for (std::size_t i = 0; i < bytes; ++i) keystream_byte(state);
    return state;
}

keystream_state seeded_then_clocks(int clocks) {
    keystream_state state;
    keystream_seed(state);
    for (int i = 0; i < clocks; ++i) keystream_bit(state);
    return state;
}

std::vector<state_case> make_state_cases() {
    const keystream_words pi = default_start_value();
    keystream_words pi_with_255 = pi;
    pi_with_255[7] |= 0x80000000u;
    return {
        {"right_after_seeding", seeded_then(0)},
        {"after_12345_bytes", seeded_then(12345)},
        // Between bytes of the reference the next bit is a data bit; a state clocked an odd
        // number of times is just another state to continue from.
        {"after_1001_clocks", seeded_then_clocks(1001)},
        {"loaded_without_warm_up", loaded(pi, pi, 0)},
        {"large_carry", loaded(pi, pi, 1000000000)},
        {"largest_carry", loaded(pi, pi, INT32_MAX - 255)},
        {"negative_carry", loaded(pi, pi, -5)},
        {"most_negative_carry", loaded(pi, pi, INT32_MIN)},
        {"position_255_set", loaded(pi_with_255, pi_with_255, 3)},
        {"every_position_tapped", loaded(all_below_255(), all_below_255(), 0)},
        // Sum 254 + 255 is odd and leaves the carry at 254: ones for ever.
        {"all_ones_for_ever", loaded(all_below_255(), all_below_255(), 254)},
        {"one_tap_at_254", loaded(with_bits({3, 254}), with_bits({254}), 0)},
        {"one_tap_at_0", loaded(pi, with_bits({0}), 7)},
        {"sparse_taps", loaded(pi, with_bits({5, 77, 200, 254}), 2)},
        // Raw cycles short enough to be made once and copied: 8 bits (3 bytes repeat), 510
        // bits, and 57460 bits, the last seeded and then clocked to an odd place.
        {"cycle_of_8_bits", seeded_with(with_bits({251, 254}))},
        {"cycle_of_510_bits", seeded_with(with_bits({0, 254}))},
        {"cycle_of_57460_bits_part_way",
         [] {
             keystream_state state = seeded_with(with_bits({1, 86}));
             for (int i = 0; i < 1001; ++i) keystream_bit(state);
             return state;
         }()},
    };
}

// Made once: the test names are made from the table too, and some states take a while.
const std::vector<state_case>& state_cases() {
    static const std::vector<state_case> cases = make_state_cases();
    return cases;
}

// How the bytes are made: by the caller alone, with threads from the first byte on, or with
// threads from part way, where the blocks give way to segments.
struct helping_case {
    const char* name;
    keystream_helping helping;
};

const helping_case helping_cases[] = {
    {"alone", {}},
    {"one_helper", {.threads = 1, .after_bytes = 0}},
    {"three_helpers", {.threads = 3, .after_bytes = 0}},
    {"two_helpers_part_way", {.threads = 2, .after_bytes = 100000}},
};

class KeystreamFastState
    : public testing::TestWithParam<std::tuple<std::size_t, keystream_path, std::size_t>> {};

// 300000 bytes are several segments: with helpers, their stitches and the threads' turns.
TEST_P(KeystreamFastState, ContinuesExactlyWhereTheReferenceIs) {
    const auto [index, path, helping] = GetParam();
    const state_case c = state_cases()[index];
    std::vector<keystream_fast> fast;
    fast.emplace_back(c.state, path, helping_cases[helping].helping);
    EXPECT_EQ(fast[0].path(), path);
    EXPECT_EQ(first_differences(c.state, fast, 300000, index)[0], -1) << c.name;
    EXPECT_LE(fast[0].helpers(), helping_cases[helping].helping.threads);
}

INSTANTIATE_TEST_SUITE_P(States, KeystreamFastState,
                         testing::Combine(testing::Range<std::size_t>(0, state_cases().size()),
                                          testing::ValuesIn(available_paths()),
                                          testing::Range<std::size_t>(0, std::size(helping_cases))),
                         [](const auto& info) {
                             return std::string(state_cases()[std::get<0>(info.param)].name) + "_" +
                                    path_name(std::get<1>(info.param)) + "_" +
                                    helping_cases[std::get<2>(info.param)].name;
                         });

// A loop that finds the chunks coming several at a time asks for threads part way.
TEST(KeystreamFast, HelpersAddedPartWayGiveTheSameBytes) {
    keystream_state seeded;
    keystream_seed(seeded);
    std::vector<std::uint8_t> expected(300000);
    keystream_state reference = seeded;
    for (auto& b : expected) b = keystream_byte(reference);
    for (keystream_path path : available_paths()) {
        keystream_fast fast(seeded, path, keystream_helping{.threads = 0, .after_bytes = 100000});
        std::vector<std::uint8_t> got(expected.size());
        fast.fill(got.data(), 50000);
        fast.add_helpers(2);
        fast.fill(got.data() + 50000, 70000);
        fast.xor_into(got.data() + 120000, 0);
        fast.fill(got.data() + 120000, got.size() - 120000);
        EXPECT_EQ(got, expected) << path_name(path);
        EXPECT_EQ(fast.helpers(), 2u) << "the threads never started";
    }
}

TEST(KeystreamFast, PortablePathIsAlwaysThere) {
    EXPECT_TRUE(keystream_path_available(keystream_path::portable));
    EXPECT_TRUE(keystream_path_available(fastest_keystream_path()));
}

TEST(KeystreamFast, DegenerateStateGivesItsLastWholeByteThenZeros) {
    // One tap at 200 and ones only below it: the sum never sees a one, so the register drains.
    // Sixteen ones are eight data ones with their eight ends: one byte 0xFF, then the
    // reference would wait for ever.
    keystream_state state = loaded(
        with_bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), with_bits({200}), 0);
    ASSERT_TRUE(keystream_degenerates(state));
    for (keystream_path path : available_paths()) {
        keystream_state reference = state;
        keystream_fast fast(state, path);
        std::vector<std::uint8_t> got(5000, 0x55);
        fast.fill(got.data(), got.size());
        EXPECT_EQ(got[0], keystream_byte(reference));
        EXPECT_EQ(got[0], 0xFF);
        for (std::size_t i = 1; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
    }
}

struct degeneracy_case {
    const char* name;
    keystream_state state;
    bool degenerates;
};

void PrintTo(const degeneracy_case& c, std::ostream* os) {
    *os << c.name;
}

class KeystreamDegeneracy : public testing::TestWithParam<degeneracy_case> {};

TEST_P(KeystreamDegeneracy, AgreesWithClocking) {
    const degeneracy_case& c = GetParam();
    EXPECT_EQ(keystream_degenerates(c.state), c.degenerates);
    EXPECT_EQ(reaches_zero_by_clocking(c.state), c.degenerates);
    EXPECT_EQ(keystream_becomes_constant(c.state), bytes_constant_by_clocking(c.state));
}

const keystream_words low_byte = with_bits({0, 1, 2, 3, 4, 5, 6, 7});

INSTANTIATE_TEST_SUITE_P(
    Cases, KeystreamDegeneracy,
    testing::Values(
        degeneracy_case{"all_zero", loaded({}, {}, 0), true},
        degeneracy_case{"default_seeded", seeded_then(0), false},
        degeneracy_case{"no_taps_drains", loaded(low_byte, {}, 5), true},
        degeneracy_case{"ones_below_the_only_tap", loaded(low_byte, with_bits({200}), 0), true},
        degeneracy_case{"one_on_the_only_tap", loaded(with_bits({200}), with_bits({200}), 0),
                        false},
        degeneracy_case{"carry_below_the_only_tap", loaded(low_byte, with_bits({200}), 1), false},
        degeneracy_case{"carry_alone_with_a_tap", loaded({}, with_bits({200}), 1), false},
        degeneracy_case{"negative_carry_that_drains", loaded({}, {}, -1), true},
        // The odd negative sums feed ones in at 254 until the carry is zero; then they drain.
        degeneracy_case{"negative_carry_feeds_ones_that_drain", loaded({}, with_bits({254}), -9),
                        true},
        degeneracy_case{"negative_carry_with_many_taps",
                        loaded(default_start_value(), default_start_value(), -9), false},
        degeneracy_case{"all_ones_for_ever", loaded(all_below_255(), all_below_255(), 254), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeystreamDegeneracy, StartValuesAgreeWithClockingTheLoadedState) {
    // Sparse values are where degeneracy could hide; dense random ones are here too.
    std::mt19937_64 rng(7);
    std::vector<keystream_words> values = {keystream_words{},   default_start_value(),
                                           with_bits({0}),      with_bits({254}),
                                           with_bits({0, 254}), all_below_255()};
    for (int i = 0; i < 150; ++i) {
        keystream_words v{};
        const int bits = 1 + static_cast<int>(rng() % 6);
        for (int b = 0; b < bits; ++b) {
            const int p = static_cast<int>(rng() % 255);
            v[p / 32] |= 1u << (p % 32);
        }
        values.push_back(v);
    }
    for (int i = 0; i < 20; ++i) values.push_back(random_start_value(rng));
    for (const keystream_words& v : values) {
        const bool clocked = reaches_zero_by_clocking(loaded(v, v, 0));
        const bool constant = bytes_constant_by_clocking(loaded(v, v, 0));
        EXPECT_EQ(start_value_degenerates(v), clocked || constant) << format_start_value(v);
        EXPECT_EQ(keystream_degenerates(loaded(v, v, 0)), clocked) << format_start_value(v);
        EXPECT_EQ(keystream_becomes_constant(loaded(v, v, 0)), constant) << format_start_value(v);
    }
}

struct start_value_case {
    const char* name;
    const char* text;
    bool degenerate;
};

void PrintTo(const start_value_case& c, std::ostream* os) {
    *os << c.name;
}

class StartValueScrambling : public testing::TestWithParam<start_value_case> {};

// A value that scrambles nothing (no byte ever again, or one byte over and over) is refused
// as degenerate; the reference's bytes agree. (Bytes that repeat after a few are refused
// too, for that: tests/core/start_value_refusal_test.cpp.)
TEST_P(StartValueScrambling, RefusedAsDegenerateExactlyWhenTheBytesStopChanging) {
    const start_value_case& c = GetParam();
    const parsed_start_value parsed = parse_start_value(c.text);
    EXPECT_EQ(!parsed.value && parsed.error == start_value_error::degenerate, c.degenerate);

    keystream_words value{};
    for (std::size_t i = 0; i < 64; ++i)
        value[7 - i / 8] = (value[7 - i / 8] << 4) | static_cast<std::uint32_t>(std::stoul(
                                                         std::string(1, c.text[i]), nullptr, 16));
    const keystream_state state = seeded_with(value);
    EXPECT_EQ(reaches_zero_by_clocking(state) || bytes_constant_by_clocking(state), c.degenerate);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StartValueScrambling,
    testing::Values(
        start_value_case{"builtin",
                         "243F6A8885A308D313198A2E03707344A4093822299F31D0082EFA98EC4E6C89", false},
        start_value_case{"zero", "0000000000000000000000000000000000000000000000000000000000000000",
                         true},
        // All bytes 0x00: the file would travel in the clear.
        start_value_case{"one_at_0",
                         "0000000000000000000000000000000000000000000000000000000000000001", true},
        // All bytes 0xFF.
        start_value_case{"one_at_254",
                         "4000000000000000000000000000000000000000000000000000000000000000", true},
        start_value_case{"one_in_the_middle",
                         "0000000000000000000000000000000080000000000000000000000000000000", true},
        start_value_case{"ones_at_0_and_128",
                         "0000000000000000000000000000000100000000000000000000000000000001", true},
        start_value_case{"ones_at_0_and_1",
                         "0000000000000000000000000000000000000000000000000000000000000003", false},
        // Its bytes repeat every three, which is no constant.
        start_value_case{"short_cycle_not_constant",
                         "4800000000000000000000000000000000000000000000000000000000000000", false},
        start_value_case{"every_position",
                         "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
