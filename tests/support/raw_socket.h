#pragma once

#include "platform/socket.h"
#include "tests/support/temp_folder.h"

// The raw peer's side of a connection: exactly the bytes a test scripts.

void send_raw(CSocket& socket, const bytes& data);

// Up to n bytes: fewer only if the connection ends first.
bytes receive_raw(CSocket& socket, std::size_t n);

bytes receive_until_closed(CSocket& socket);

// The raw peer stops sending but still reads: the other end sees an orderly end of the stream.
void stop_sending(CSocket& socket);

// Closes with a reset instead of an orderly end.
void reset(CSocket& socket);
