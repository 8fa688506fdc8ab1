/*
 * Runs a send or receive loop over a connected socket and returns its outcome with the progress it
 * reported. Each entry point opens its file first, then passes over_socket a lambda that already
 * holds the file and options; over_socket supplies the archives, keystream and bar.
 */
#include "tests/support/transfer_loops.h"

#include "core/keystream.h"
#include "platform/archive.h"
#include "platform/file.h"
#include "platform/socket_file.h"

namespace {

template <class Loop>
auto over_socket(CSocket& socket, Loop loop) {
    // Declared before the stream and archives, hence destroyed after them: their destructors run
    // while the socket is still open, and it is closed even when the loop throws.
    struct closer {
        CSocket& socket;
        ~closer() { socket.Close(); }
    } close_at_end{socket};
    CSocketFile stream(&socket);
    CArchive load(&stream, CArchive::load, load_buffer_size);
    CArchive store(&stream, CArchive::store);
    keystream_state keystream;
    keystream_seed(keystream);
    recording_bar bar;
    auto outcome = loop(load, store, keystream, bar);
    return loop_result<decltype(outcome)>{outcome, bar.positions, bar.reports};
}

}  // namespace

loop_result<send_outcome> run_send_loop(CSocket& socket, const std::filesystem::path& source,
                                        keystream_source generator, unsigned chunks_in_flight) {
    CFile file;
    if (!file.Open(source.string(), CFile::modeRead)) {
        // The closer in over_socket does not exist yet, so this path closes the socket itself
        // before throwing.
        socket.Close();
        throw CFileException(file.last_open_error(), "open");
    }
    return over_socket(socket, [&](CArchive& load, CArchive& store, keystream_state& keystream,
                                   progress_bar& bar) {
        return send_stream(file, load, store, keystream, bar, generator, chunks_in_flight);
    });
}

loop_result<send_outcome> run_send_loop(CSocket& socket, const std::filesystem::path& source,
                                        unsigned chunks_in_flight) {
    // Naming the generator selects the four-argument overload; without it this call would resolve
    // to this same function and recurse.
    return run_send_loop(socket, source, keystream_source::fast, chunks_in_flight);
}

loop_result<receive_outcome> run_receive_loop(CSocket& socket, const std::filesystem::path& target,
                                              keystream_source generator) {
    CFile file;
    if (!file.Open(target.string(), CFile::modeWrite | CFile::modeCreate)) {
        socket.Close();
        throw CFileException(file.last_open_error(), "open");
    }
    return over_socket(socket, [&](CArchive& load, CArchive& store, keystream_state& keystream,
                                   progress_bar& bar) {
        return receive_stream(file, load, store, keystream, bar, generator);
    });
}
