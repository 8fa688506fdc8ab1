/*
 * Pins down how a typed "host:port" text becomes a host and a signed port, and when that pair
 * counts as the far end of a connection. The table-driven tests work on plain text, and the
 * matching ones feed the result of split_peer_number into the comparison, so a change in splitting
 * shows up there too. The later tests open real loopback sockets, read their ends, and send them
 * through format, split and match to show that the text form loses nothing. The failure tests
 * check the error code left behind as well as the false result.
 */
#include "core/peer_number.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "platform/socket.h"
#include "platform/winsock.h"

namespace {

struct split_case {
    // Becomes the last part of the generated test name, so it must be unique within its table, not
    // empty, and made of ASCII letters, digits and underscores; GoogleTest rejects anything else.
    const char* name;
    std::u16string text;
    std::u16string host;
    // Signed, because the expected value can be negative: characters below '0' subtract, and large
    // numbers wrap past INT32_MAX.
    std::int32_t port;
};

// GoogleTest uses this to show the parameter in messages; without it a struct is printed as a dump
// of its raw bytes.
std::ostream& operator<<(std::ostream& out, const split_case& c) {
    return out << c.name;
}

class SplitPeerNumber : public testing::TestWithParam<split_case> {};

TEST_P(SplitPeerNumber, GivesHostAndPort) {
    const typed_peer_number typed = split_peer_number(GetParam().text);
    // Both hosts are compared as UTF-8, so a mismatch prints as readable text, the Bulgarian host
    // included.
    EXPECT_EQ(to_utf8(typed.host), to_utf8(GetParam().host));
    EXPECT_EQ(typed.port, GetParam().port);
}

// The expected ports follow port = port * 10 + (character - '0') % 10, with the remainder keeping
// its sign. For "80x", 'x' is 120, 120 - 48 = 72 leaves 2, giving 802. For "8 ", 32 - 48 = -16
// leaves -6, giving 80 - 6 = 74. For "-1", -3 * 10 + 1 = -29. Sums are kept to 32 bits:
// 99999999999 - 23 * 4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitPeerNumber,
    testing::Values(split_case{"HostAndPort", u"pc7:512", u"pc7", 512},
                    split_case{"OnlyTheLastColonCounts", u"a:b:80", u"a:b", 80},
                    split_case{"EmptyHost", u":80", u"", 80},
                    split_case{"NoColonSkipsTheFirstCharacter", u"512", u"", 12},
                    split_case{"NonDigitAddsItsRemainder", u"pc7:80x", u"pc7", 802},
                    split_case{"NoDigits", u"pc7:", u"pc7", 0},
                    split_case{"PortBeyond16Bits", u"pc7:65537", u"pc7", 65537},
                    split_case{"EmptyText", u"", u"", 0}, split_case{"OnlyAColon", u":", u"", 0},
                    split_case{"CharactersBelowDigitsSubtract", u"h:8 ", u"h", 74},  // ' ' adds -6
                    split_case{"MinusSign", u"h:-1", u"h", -29},                     // '-' adds -3
                    split_case{"BulgarianHost", u"сървър:7", u"сървър", 7},
                    split_case{"LeadingZeros", u"h:007", u"h", 7},
                    split_case{"WrapsPastInt32Max", u"h:2147483648", u"h", INT32_MIN},
                    split_case{"WrapsPast32Bits", u"h:4294967296", u"h", 0},
                    split_case{"WrapsManyTimes", u"h:99999999999", u"h", 1215752191}),
    [](const testing::TestParamInfo<split_case>& info) { return std::string(info.param.name); });

// A pasted number often brings white space with it; only what surrounds the number goes.
struct typed_case {
    const char* name;
    std::u16string text;
    std::u16string host;
    std::int32_t port;
};

// Found by argument-dependent lookup, so it has to stay in the same namespace as typed_case.
void PrintTo(const typed_case& c, std::ostream* os) {
    *os << c.name;
}

class SplitTypedNumber : public testing::TestWithParam<typed_case> {};

// Trimming applies to the two ends of the whole text, not to the host and port separately, so a
// space beside the colon survives and still affects the result.
TEST_P(SplitTypedNumber, DropsOnlyTheWhiteSpaceAroundIt) {
    const typed_peer_number typed = split_typed_number(GetParam().text);
    EXPECT_EQ(to_utf8(typed.host), to_utf8(GetParam().host));
    EXPECT_EQ(typed.port, GetParam().port);
}

// In "alpha: 40001" the inner space counts as -6 and the five digits after it shift it by 100000:
// -600000 + 40001 = -559999. The zero width space is character 8203, and 8203 - 48 = 8155 leaves
// 5, so "1" followed by it reads as 15.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTypedNumber,
    testing::Values(
        typed_case{"AsTyped", u"10.77.0.1:40001", u"10.77.0.1", 40001},
        typed_case{"SpacesAround", u"  10.77.0.1:40001 ", u"10.77.0.1", 40001},
        typed_case{"TabsAndLineEnds", u"\t10.77.0.1:40001\r\n", u"10.77.0.1", 40001},
        typed_case{"NoBreakSpaceFromAWebPage", u"\u00a0alpha:40001\u00a0", u"alpha", 40001},
        typed_case{"IdeographicAndThinSpaces", u"\u3000alpha:40001\u2009", u"alpha", 40001},
        typed_case{"SpaceBeforeTheColonStays", u"alpha :40001", u"alpha ", 40001},
        typed_case{"SpaceAfterTheColonStillAdds", u"alpha: 40001", u"alpha", -559999},
        typed_case{"SpaceInsideTheHostStays", u" al pha:1 ", u"al pha", 1},
        // Not white space by Unicode's count: taken as typed.
        typed_case{"ZeroWidthSpaceStays", u"alpha:1\u200b", u"alpha", 15},
        typed_case{"OnlyWhiteSpace", u" \t ", u"", 0}, typed_case{"Empty", u"", u"", 0}),
    [](const testing::TestParamInfo<typed_case>& info) { return std::string(info.param.name); });

// Which typed host texts can be decided against the dotted address alone.
struct dotted_case {
    const char* name;
    std::u16string host;
    // True only for text that could equal, character for character, an address as the system
    // writes it.
    bool dotted;
};

void PrintTo(const dotted_case& c, std::ostream* os) {
    *os << c.name;
}

class InDottedForm : public testing::TestWithParam<dotted_case> {};

TEST_P(InDottedForm, OnlyTheFormTheSystemWrites) {
    EXPECT_EQ(in_dotted_form(GetParam().host), GetParam().dotted);
}

INSTANTIATE_TEST_SUITE_P(Hosts, InDottedForm,
                         testing::Values(dotted_case{"Address", u"10.77.0.1", true},
                                         dotted_case{"Extremes", u"0.0.0.0", true},
                                         dotted_case{"AllHigh", u"255.255.255.255", true},
                                         dotted_case{"Name", u"alpha", false},
                                         dotted_case{"NameWithDigits", u"10.77.0.1x", false},
                                         dotted_case{"LeadingZero", u"10.77.0.01", false},
                                         dotted_case{"PartAbove255", u"10.77.0.256", false},
                                         dotted_case{"FourDigits", u"10.77.0.1000", false},
                                         dotted_case{"ThreeParts", u"10.77.1", false},
                                         dotted_case{"FiveParts", u"10.77.0.1.5", false},
                                         dotted_case{"EmptyPart", u"10..0.1", false},
                                         dotted_case{"TrailingDot", u"10.77.0.1.", false},
                                         dotted_case{"SpaceInside", u"10.77.0. 1", false},
                                         dotted_case{"FullWidthDigits", u"\uff11.2.3.4", false},
                                         dotted_case{"Empty", u"", false}),
                         [](const testing::TestParamInfo<dotted_case>& info) {
                             return std::string(info.param.name);
                         });

struct match_case {
    const char* name;
    std::u16string remote_host;
    // Unsigned and wider than a real port, so that a case can hold 4294967295, the bit pattern of
    // a typed port of -1.
    unsigned remote_port;
    std::u16string typed;
    bool matches;
};

std::ostream& operator<<(std::ostream& out, const match_case& c) {
    return out << c.name;
}

class PeerMatches : public testing::TestWithParam<match_case> {};

TEST_P(PeerMatches, ComparesExactHostTextAndPortValue) {
    const match_case& c = GetParam();
    // The typed text goes through split_peer_number, which does not trim, so the table shows the
    // comparison without any tidying of the input.
    EXPECT_EQ(peer_matches(socket_end{c.remote_host, c.remote_port}, split_peer_number(c.typed)),
              c.matches);
}

// Each refusal is a near match: 65537 is 1 modulo 65536 and the remote port is 1, while 4294967295
// wraps to -1, which a plain signed to unsigned conversion would turn back into the remote port.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerMatches,
    testing::Values(
        match_case{"Same", u"pc7", 512, u"pc7:512", true},
        match_case{"HostCaseDiffers", u"pc", 512, u"PC:512", false},
        match_case{"PortDiffers", u"pc7", 512, u"pc7:513", false},
        match_case{"TypedPortIsNotTakenModulo65536", u"pc7", 1, u"pc7:65537", false},
        // A port that wrapped to -1 is not 4294967295: the values compare, not their bits.
        match_case{"NegativeTypedPort", u"pc7", 4294967295u, u"pc7:4294967295", false},
        match_case{"TrailingSpace", u"pc7", 512, u"pc7 :512", false}),
    [](const testing::TestParamInfo<match_case>& info) { return std::string(info.param.name); });

TEST(FormatPeerNumber, IsHostColonUnsignedPort) {
    EXPECT_EQ(format_peer_number({u"pc7", 512}), u"pc7:512");
    EXPECT_EQ(format_peer_number({u"сървър", 65535}), u"сървър:65535");
    EXPECT_EQ(format_peer_number({u"127.0.0.1", 0}), u"127.0.0.1:0");
    EXPECT_EQ(format_peer_number({u"", 7}), u":7");
}

// The host itself holds a colon, so the text is "a:b:40000"; the round trip works because
// splitting takes the last colon.
TEST(FormatPeerNumber, SplitsBackIntoTheSameEnd) {
    const socket_end end{u"a:b", 40000};
    EXPECT_TRUE(peer_matches(end, split_peer_number(format_peer_number(end))));
}

// A connection from alpha.lan (10.77.0.1), port 40001, as the receiver's name service names it
// and in dotted form, against what the receiver typed.
struct either_case {
    const char* name;
    std::u16string looked_up;
    std::u16string typed;
    bool matches;
};

void PrintTo(const either_case& c, std::ostream* os) {
    *os << c.name;
}

class PeerMatchesEither : public testing::TestWithParam<either_case> {};

// Both ends carry port 40001, so a case differs only in the looked-up name and the typed text.
TEST_P(PeerMatchesEither, TakesTheLookupsTextOrTheDottedAddressOnly) {
    const socket_end looked_up{GetParam().looked_up, 40001};
    const socket_end dotted{u"10.77.0.1", 40001};
    EXPECT_EQ(peer_matches_either(looked_up, dotted, split_peer_number(GetParam().typed)),
              GetParam().matches);
}

// 105537 - 65536 = 40001, so that case would match if the typed port were cut to 16 bits. "alpha"
// is refused although it may name the same machine, because no lookup is made on the typed text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerMatchesEither,
    testing::Values(
        either_case{"name_typed", u"alpha.lan", u"alpha.lan:40001", true},
        either_case{"dotted_typed_while_a_name_is_known", u"alpha.lan", u"10.77.0.1:40001", true},
        either_case{"dotted_typed_without_a_name", u"10.77.0.1", u"10.77.0.1:40001", true},
        either_case{"other_name_for_the_same_address", u"alpha.lan", u"alpha:40001", false},
        either_case{"other_letter_case", u"alpha.lan", u"ALPHA.lan:40001", false},
        either_case{"other_port", u"alpha.lan", u"10.77.0.1:40002", false},
        either_case{"port_beyond_16_bits", u"alpha.lan", u"10.77.0.1:105537", false},
        either_case{"other_address", u"alpha.lan", u"10.77.0.3:40001", false},
        either_case{"address_with_leading_zero", u"alpha.lan", u"10.77.0.01:40001", false},
        either_case{"empty_host", u"alpha.lan", u":40001", false}),
    [](const testing::TestParamInfo<either_case>& info) { return std::string(info.param.name); });

// Port 0 lets the system pick a free port, which is then read back from the bound socket, so tests
// running side by side don't collide. The checks are EXPECT and not ASSERT because ASSERT returns
// without a value, which a function returning unsigned does not allow.
unsigned listen_on_any_port(CSocket& listener) {
    EXPECT_TRUE(listener.Create(0));
    EXPECT_EQ(winsock::listen(listener.handle(), 1), 0);
    socket_end end;
    EXPECT_TRUE(local_number(listener, end));
    EXPECT_FALSE(end.host.empty());
    return end.port;
}

TEST(LocalNumber, GivesThePortTheSocketIsBoundTo) {
    CSocket listener;
    const unsigned port = listen_on_any_port(listener);
    EXPECT_NE(port, 0u);

    // The port reaches that very socket.
    CSocket client, server;
    ASSERT_TRUE(client.Create(0));
    // The system completes the connection into the listen queue, so one thread can connect first
    // and accept afterwards without blocking itself.
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(listener.Accept(server));
}

TEST(PeerAddress, OfAnAcceptedConnectionIsTheConnectingSocketsOwnEnd) {
    CSocket listener;
    const unsigned port = listen_on_any_port(listener);
    CSocket client, server;
    ASSERT_TRUE(client.Create(0));
    ASSERT_TRUE(client.Connect("127.0.0.1", port));
    ASSERT_TRUE(listener.Accept(server));

    // Connected over loopback, the client's own end is 127.0.0.1 with its port, and the
    // server sees it so in either form.
    socket_end client_end, client_name, dotted, looked_up;
    ASSERT_TRUE(local_number(client, client_end));
    ASSERT_TRUE(local_name(client, client_name));
    ASSERT_TRUE(peer_dotted_address(server, dotted));
    ASSERT_TRUE(peer_address(server, looked_up));
    EXPECT_EQ(to_utf8(client_end.host), "127.0.0.1");
    EXPECT_EQ(to_utf8(dotted.host), to_utf8(client_end.host));
    EXPECT_EQ(to_utf8(looked_up.host), to_utf8(client_name.host));
    EXPECT_EQ(dotted.port, client_end.port);
    EXPECT_EQ(looked_up.port, client_end.port);
    // Goes the way a user would: the client's end is formatted as text, split again as typed
    // input, and compared with what the server sees.
    EXPECT_TRUE(peer_matches(dotted, split_peer_number(format_peer_number(client_end))));
    EXPECT_TRUE(peer_matches(looked_up, split_peer_number(format_peer_number(client_name))));
}

TEST(PeerAddress, FailsOnAnUnconnectedSocketWithTheReason) {
    CSocket socket;
    ASSERT_TRUE(socket.Create(0));
    // Filled in beforehand so the last check can tell that a failed call left the host alone.
    socket_end end{u"untouched", 9};
    // Cleared first, so an error left over from an earlier call cannot pass for the one expected
    // here.
    WSASetLastError(0);
    EXPECT_FALSE(peer_address(socket, end));
    // Read straight after the call, before another socket call can replace the code.
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(end.host, u"untouched");
}

TEST(LocalNumber, FailsOnAClosedSocketWithTheReason) {
    CSocket socket;  // never created: no handle
    socket_end end;
    WSASetLastError(0);
    EXPECT_FALSE(local_number(socket, end));
    // Differs from the unconnected case: here there is no socket to ask, so the code is
    // WSAENOTSOCK and not WSAENOTCONN.
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
