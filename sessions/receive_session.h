#pragma once

#include "sessions/run_exit.h"

class transfer_view;

// What OK does in the receive dialog: one whole reception into the view's file_name from
// the sender named by its peer_number, every exit cleaned up. Returns, once it has ended, which
// exit it took.
run_exit run_receive(transfer_view& view);
