#pragma once

#include <string>

// The baseline sides: bare POSIX calls on blocking descriptors, no keystream. The receiver
// prints "port <n>" once it listens; each prints its side report when done.
int plain_receive(const std::string& target);
int plain_send(const std::string& source, unsigned port);
