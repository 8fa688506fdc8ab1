#pragma once

class transfer_view;

// What OK does in the receive dialog: one whole reception into the view's file_name from
// the sender named by its peer_number, every exit cleaned up. Returns when it has ended.
void run_receive(transfer_view& view);
