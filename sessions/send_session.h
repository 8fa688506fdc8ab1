#pragma once

class transfer_view;

// What OK does in the send dialog: one whole transfer of the view's file_name to the
// recipient named by its peer_number, every exit cleaned up. Returns when it has ended.
void run_send(transfer_view& view);
