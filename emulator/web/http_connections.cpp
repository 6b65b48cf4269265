// The waiting thread, the stream a request is read from and answered on, and
// the hand-over between them.
#include "web/http_connections.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace emu {

using Clock = std::chrono::steady_clock;

struct Connection {
    explicit Connection(int socket) : fd(socket) {}
    ~Connection() {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int fd;
    std::string pending;     // read, not yet taken by a request
    Clock::time_point until; // idle, request or lingering deadline, by state
    bool started = false;    // a byte of the next request has come
    bool closing = false;    // answered for good: what comes is discarded
};

namespace {

constexpr size_t kReadChunk = 4096;
// Connections the kernel may hold before they are accepted. The library
// listens with a queue of 5: a burst of connections beyond it has the next
// client's connection attempts dropped and retried for seconds.
constexpr int kAcceptQueue = 1024;
// After the server has said its last word, what the client still sends is
// read and dropped for a moment, so that closing does not reset the
// connection before the client has read the answer.
constexpr auto kLinger = std::chrono::seconds(2);

// The library runs what its accepting loop hands over at once: handing the
// connection to the waiting thread is all there is to do.
class RunAtOnce final : public httplib::TaskQueue {
  public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    long long ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(ms, 60000));
}

// A request head ends in an empty line: the library reads lines up to '\n'
// and takes "\r\n" alone for that line.
bool headComplete(const std::string &bytes) { return bytes.find("\n\r\n") != std::string::npos; }

void linger(Connection &connection, Clock::time_point now) {
    ::shutdown(connection.fd, SHUT_WR);
    connection.closing = true;
    connection.pending.clear();
    connection.until = now + kLinger;
}

void notify(int fd) {
    uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void numericAddress(int fd, bool peer, std::string &ip, int &port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    sockaddr *raw = reinterpret_cast<sockaddr *>(&address);
    if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0) return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One request read from what the waiting thread already holds and then from
// the socket, every read before the request's deadline; its answer written
// with a bounded wait for each write. A wait ends early once serving stops.
class RequestStream final : public httplib::Stream {
  public:
    RequestStream(Connection &connection, std::chrono::milliseconds writeWait, int stoppedFd)
        : connection_(connection), writeWait_(writeWait), stoppedFd_(stoppedFd) {}
    ~RequestStream() override { connection_.pending.erase(0, taken_); }
    RequestStream(const RequestStream &) = delete;
    RequestStream &operator=(const RequestStream &) = delete;

    bool is_readable() const override {
        return taken_ < connection_.pending.size() || ready(POLLIN, connection_.until);
    }
    bool is_writable() const override { return ready(POLLOUT, Clock::now() + writeWait_); }

    ssize_t read(char *ptr, size_t size) override {
        std::string &pending = connection_.pending;
        if (taken_ == pending.size()) {
            pending.clear();
            taken_ = 0;
            char buffer[kReadChunk];
            for (;;) {
                if (!ready(POLLIN, connection_.until)) return -1;
                ssize_t got = ::recv(connection_.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0) {
                    pending.append(buffer, static_cast<size_t>(got));
                    break;
                }
                if (got == 0) return 0;
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            }
        }
        size_t count = std::min(size, pending.size() - taken_);
        std::memcpy(ptr, pending.data() + taken_, count);
        taken_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char *ptr, size_t size) override {
        Clock::time_point until = Clock::now() + writeWait_;
        for (;;) {
            if (!ready(POLLOUT, until)) return -1;
            ssize_t sent = ::send(connection_.fd, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent >= 0) return sent;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        numericAddress(connection_.fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        numericAddress(connection_.fd, false, ip, port);
    }
    socket_t socket() const override { return connection_.fd; }

  private:
    // Until the socket is ready for `events`; false at `until` or once stopping.
    bool ready(short events, Clock::time_point until) const {
        for (;;) {
            pollfd fds[2] = {{connection_.fd, events, 0}, {stoppedFd_, POLLIN, 0}};
            int got = ::poll(fds, 2, millisecondsUntil(until, Clock::now()));
            if (got < 0 && errno == EINTR) continue;
            return got > 0 && fds[1].revents == 0 && fds[0].revents != 0;
        }
    }

    Connection &connection_;
    std::chrono::milliseconds writeWait_;
    int stoppedFd_;
    size_t taken_ = 0;
};

} // namespace

ConnectionServer::ConnectionServer(ConnectionLimits limits)
    : limits_(limits), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      stoppedFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    new_task_queue = [] { return new RunAtOnce; };
    // The library's reads happen in RequestStream, under its deadlines; the
    // Keep-Alive header it writes names the idle time the waiting thread keeps.
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.idle).count());
}

ConnectionServer::~ConnectionServer() {
    ::close(wakeFd_);
    ::close(stoppedFd_);
}

void ConnectionServer::serve() {
    if (stopping_ || wakeFd_ < 0 || stoppedFd_ < 0) return;
    ::listen(svr_sock_, kAcceptQueue);
    answering_ = std::make_unique<httplib::ThreadPool>(limits_.threads);
    waiting_ = std::thread([this] { waitForHeads(); });
    listen_after_bind();
    stopServing();
    waiting_.join();
    answering_->shutdown();
    std::lock_guard lock(mutex_);
    arrived_.clear();
}

void ConnectionServer::stopServing() {
    stopping_ = true;
    notify(stoppedFd_);
    stop();
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    handBack(std::make_shared<Connection>(sock));
    return true;
}

void ConnectionServer::handBack(std::shared_ptr<Connection> connection) {
    if (!connection->closing) {
        connection->started = !connection->pending.empty();
        connection->until = Clock::now() + (connection->started ? limits_.request : limits_.idle);
    }
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    arrived_.push_back(std::move(connection));
    notify(wakeFd_);
}

void ConnectionServer::answer(std::shared_ptr<Connection> connection) {
    bool closed = false, answered = false;
    {
        RequestStream stream(*connection, limits_.write, stoppedFd_);
        answered = process_request(stream, stopping_, closed, nullptr);
    }
    // Not answered: the client went, or the stream gave up on it.
    if (!answered || stopping_) return;
    // What came with the request beyond it is dropped, as the library's own
    // reading does: a body refused unread is not taken for the next request.
    connection->pending.clear();
    if (closed) linger(*connection, Clock::now());
    handBack(std::move(connection));
}

void ConnectionServer::waitForHeads() {
    std::vector<std::shared_ptr<Connection>> waiting;
    std::vector<pollfd> polled;
    while (!stopping_) {
        {
            std::lock_guard lock(mutex_);
            for (std::shared_ptr<Connection> &connection : arrived_) waiting.push_back(std::move(connection));
            arrived_.clear();
        }
        if (waiting.size() > limits_.waiting)
            waiting.erase(waiting.begin(), waiting.begin() + static_cast<ptrdiff_t>(waiting.size() - limits_.waiting));

        Clock::time_point now = Clock::now();
        std::erase_if(waiting, [&](const std::shared_ptr<Connection> &connection) {
            if (!connection->closing && headComplete(connection->pending)) {
                answering_->enqueue([this, connection] { answer(connection); });
                return true;
            }
            if (connection->until > now) return false;
            if (connection->closing) return true;
            linger(*connection, now);
            return false;
        });

        polled.assign({{wakeFd_, POLLIN, 0}, {stoppedFd_, POLLIN, 0}});
        Clock::time_point next = now + std::chrono::seconds(60);
        for (const std::shared_ptr<Connection> &connection : waiting) {
            polled.push_back({connection->fd, POLLIN, 0});
            next = std::min(next, connection->until);
        }
        if (::poll(polled.data(), polled.size(), millisecondsUntil(next, now)) < 0 && errno != EINTR) break;
        if (polled[0].revents != 0) {
            uint64_t count = 0;
            while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }

        now = Clock::now();
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (polled[i + 2].revents == 0) continue;
            Connection &connection = *waiting[i];
            char buffer[kReadChunk];
            ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                waiting[i].reset();
                continue;
            }
            if (got < 0 || connection.closing) continue;
            if (!connection.started) {
                connection.started = true;
                connection.until = now + limits_.request;
            }
            connection.pending.append(buffer, static_cast<size_t>(got));
            if (connection.pending.size() > limits_.headBytes && !headComplete(connection.pending))
                linger(connection, now);
        }
        std::erase(waiting, nullptr);
    }
}

} // namespace emu
