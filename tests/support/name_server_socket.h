#pragma once

// A UDP socket bound to 127.0.0.1:53, where a test namespace's resolver files send every host
// lookup: the socket of a name server that the test plays itself. -1 (and a failed
// expectation) when it cannot be had.
int name_server_socket();
