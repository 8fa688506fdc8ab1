#pragma once

#include "sessions/run_exit.h"

class transfer_view;

// What OK does in the send dialog: one whole transfer of the view's file_name to the
// recipient named by its peer_number, every exit cleaned up. Returns, once it has ended, which exit
// it took.
run_exit run_send(transfer_view& view);
