#pragma once

#include <string>

class CSocket;
class transfer_view;

// Connects socket, the sender's own, to host and port (Connect's rules). With wait_seconds,
// a refused connect (the receiver has not pressed OK yet) is tried again about every 250 ms
// from the same number, until wait_seconds have passed; the view is told while it tries, and
// a cancel ends the trying at once. Returns 0 when connected, else the Windows Sockets code of
// the last attempt (WSAEINTR after a cancel).
int connect_with_wait(transfer_view& view, CSocket& socket, const std::string& host, unsigned port,
                      unsigned wait_seconds);
