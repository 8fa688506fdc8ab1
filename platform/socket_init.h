#pragma once

// Prepares the process for sockets: a write to a closed connection becomes an error, not a
// SIGPIPE. Returns true (nothing here can fail).
bool AfxSocketInit();
