#pragma once

#include <string>

// The baseline sides: bare POSIX calls on blocking descriptors, no keystream. The receiver
// prints "port <n>" once it listens; each prints its side report when done. Addresses are
// dotted IPv4; the benchmarks on one machine use loopback.
//
// Lock-step: 4096-byte chunks, a one-byte ack for the header and for each chunk, and with
// flush_each_chunk an fdatasync after each chunk's write.
int plain_receive(const std::string& target, bool flush_each_chunk = true,
                  const std::string& address = "127.0.0.1");
// With window > 1 the sender runs up to that many chunks ahead of their acks, as the
// program's chunks in flight do: the best any sender of this protocol can do on the link.
int plain_send(const std::string& source, unsigned port, const std::string& address = "127.0.0.1",
               unsigned window = 1);

// A plain stream: the 8-byte size, then the bytes with no acks, written in large blocks; the
// receiver makes the file durable once at the end (fdatasync) and then closes, and the
// sender waits for that close, so that its end is the receiver's end.
int stream_receive(const std::string& target, const std::string& address = "127.0.0.1");
int stream_send(const std::string& source, unsigned port, const std::string& address = "127.0.0.1");
