#pragma once

class CSocket;
class wake_flag;

enum class connection_wait_end {
    connection,  // one waits to be accepted (or the listening socket has an error to report)
    woken,       // the flag was raised
    cancelled,   // the thread's cancel token asked; WSAGetLastError() is WSAEINTR
    failed,      // WSAGetLastError() says why
};

// A flag that another thread raises to end a run's wait for a connection at once, so that
// what it has found is taken when it comes, not when the next connection does. Underneath, a
// pipe whose read end the wait watches beside the listening socket.
class wake_flag {
  public:
    wake_flag() noexcept;
    ~wake_flag();
    wake_flag(const wake_flag&) = delete;
    wake_flag& operator=(const wake_flag&) = delete;

    // False when the system had no pipe to give: then raise does nothing and nothing wakes.
    bool usable() const noexcept { return read_ >= 0; }
    // Safe from any thread.
    void raise() const noexcept;
    // Takes the flag down again; done by the waiting thread before it looks at what is new.
    void lower() const noexcept;

  private:
    friend connection_wait_end wait_for_connection(const CSocket&, const wake_flag&);
    int read_ = -1;
    int write_ = -1;
};

// Waits as a socket call does (pumping, and ending at once when the thread's cancel token is
// requested) until a connection waits on the listening socket or the flag is raised.
connection_wait_end wait_for_connection(const CSocket& listening, const wake_flag& flag);
