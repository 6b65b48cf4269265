// The connections of `tessarune serve`'s HTTP server. The library reads a
// request on the thread that answers it, with a timeout per read, so a
// client dripping a header line every few seconds, or connecting and sending
// nothing, holds that thread as long as it likes, before the token is even
// looked at. Here one thread waits on every open connection at once until a
// whole request head has come in, or closes it when its time is up; only a
// complete head goes to the threads that answer, and a connection goes back
// to the waiting thread between requests. A slow or silent client holds a
// socket, never a thread.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace emu {

struct ConnectionLimits {
    // A connection that sends no byte of a request for this long is closed:
    // one just opened, or one kept alive after an answer.
    std::chrono::milliseconds idle{5000};
    // From the first byte of a request, its head and body must have come in
    // within this, however the bytes trickle.
    std::chrono::milliseconds request{10000};
    // Each wait for room to send an answer.
    std::chrono::milliseconds write{5000};
    // The most a request head may hold; a connection sending more is closed.
    size_t headBytes = 64 * 1024;
    // Connections waited on at once; a new one beyond closes the one that
    // has waited longest.
    size_t waiting = 512;
    // Threads that answer requests (each update stream holds one while open).
    size_t threads = 48;
};

struct Connection;

class ConnectionServer : public httplib::Server {
  public:
    explicit ConnectionServer(ConnectionLimits limits = {});
    ~ConnectionServer() override;
    ConnectionServer(const ConnectionServer &) = delete;
    ConnectionServer &operator=(const ConnectionServer &) = delete;

    // Answers on the bound port until stopServing() (from any thread).
    void serve();
    void stopServing();

  private:
    // Called by the library's accepting loop for each new connection.
    bool process_and_close_socket(socket_t sock) override;

    void waitForHeads();
    void answer(std::shared_ptr<Connection> connection);
    void handBack(std::shared_ptr<Connection> connection);

    ConnectionLimits limits_;
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;    // new connections for the waiting thread
    int stoppedFd_ = -1; // readable for good once stopping: ends every wait
    std::mutex mutex_;
    std::vector<std::shared_ptr<Connection>> arrived_;
    std::thread waiting_;
    std::unique_ptr<httplib::ThreadPool> answering_;
};

} // namespace emu
