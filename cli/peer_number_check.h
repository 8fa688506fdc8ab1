#pragma once

#include <optional>
#include <string>
#include <string_view>

// A number typed for the other side, looked at before anything waits for it: host:port with a
// host and a port from 1 to 65535. The windows take any text and wait for ever on one that
// nothing can match or reach; a program that a script runs should say so at once. White space
// around the number is no part of it.
std::optional<std::string> well_formed_peer_number(std::string_view text);

// White space around a pasted text taken off.
std::string_view trimmed(std::string_view text);
