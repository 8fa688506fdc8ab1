#pragma once

// Which exit one run took. The dialogs show it through their message boxes alone; the
// command-line program also turns it into its exit status.
enum class run_exit {
    success,
    no_file_chosen,
    file_cannot_be_opened,
    listen_failed,         // receive
    no_connection_socket,  // receive
    accept_failed,         // receive
    connect_failed,        // send
    communication_failed,  // the stream ended early or a socket error broke it
    local_file_failed,     // the local file failed during the stream or when it was stored
    cancelled,             // the user abandoned the run
};
