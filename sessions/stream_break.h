#pragma once

// Why the stream of a run ended before the whole file was carried, told to the view beside the
// dialog's message. The dialogs show the message alone; halvik-cli also says what happened.
struct stream_break {
    enum class cause {
        closed,        // the other side closed the connection before its part was done
        file_short,    // the file to send ended before the length it had at the start
        socket_error,  // code: the Windows Sockets code
        file_error,    // code: the errno value
    };
    cause what = cause::closed;
    int code = 0;
};
