/*
 * Runs a non-blocking IPv4 TCP client connection whose waits for connecting, reading and sending
 * go through poll with a time limit. Connect opens the socket; ReadInto and SendList then move
 * bytes over it, and ReadAvailable wraps ReadInto in a vector. Failures are not thrown: they end
 * in _signal_error, which prints the reason, closes the socket and sets _connection_error. While
 * that flag is set, Connect returns without trying, so callers must look at the state after a
 * call.
 */
#include "link/Iface_Tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int err) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    return text ? std::string(text) : std::string("error ") + std::to_string(err);
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    // Rounded up: a wait rounded down ends just short of its time, and the
    // caller then wakes a second time for the rest.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, because poll() takes a negative time-out as "wait for ever". With 0.3 ms
    // left this gives 1, past the deadline 0.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// poll() restarted after signals, with the wait shortened by the time already
// spent. The clock is read only after a signal: most polls return at once.
int PollFor(int fd, short events, int timeout_ms, short& revents) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, timeout_ms);
    if (rc >= 0 || errno != EINTR) {
        revents = p.revents;
        return rc;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        p.revents = 0;
        rc = ::poll(&p, 1, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR) continue;
        revents = p.revents;
        return rc;
    }
}

}  // namespace

Iface_Tcp::~Iface_Tcp() { _close_socket(); }

void Iface_Tcp::_close_socket() {
    // -1 marks "no socket", so a second call does nothing; closing the old number again could hit
    // a descriptor opened since.
    if (_sock >= 0) {
        ::close(_sock);
        _sock = -1;
    }
}

bool Iface_Tcp::GetConnected() const { return _sock >= 0 && _connected; }

void Iface_Tcp::Connect(const std::string& IpAddr, int Port) {
    if (_connection_error || _sock >= 0) return;
    const std::string prefix = "Iface_Tcp Connect Failed! ";

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (Port <= 0 || Port > 65535) {
        _signal_error(prefix + "invalid port " + std::to_string(Port));
        return;
    }
    addr.sin_port = htons(static_cast<std::uint16_t>(Port));
    // The whole text must be the address: c_str() would cut it at a NUL, and
    // "127.0.0.1\0junk" would then connect to 127.0.0.1.
    if (IpAddr.find('\0') != std::string::npos || ::inet_pton(AF_INET, IpAddr.c_str(), &addr.sin_addr) != 1) {
        _signal_error(prefix + "not an IPv4 address");
        return;
    }

    _sock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_sock < 0) {
        _signal_error(prefix + ErrnoText(errno));
        return;
    }
    int one = 1;
    ::setsockopt(_sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    if (::connect(_sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Neither code is a failure: the handshake goes on in the background, after a signal too,
        // and the poll below waits for its end.
        if (errno != EINPROGRESS && errno != EINTR) {
            _signal_error(prefix + ErrnoText(errno));
            return;
        }
        short revents = 0;
        int rc = PollFor(_sock, POLLOUT, CONNECT_TIMEOUT_MS, revents);
        if (rc == 0) {
            _signal_error(prefix + "timed out");
            return;
        }
        if (rc < 0) {
            _signal_error(prefix + ErrnoText(errno));
            return;
        }
        // A refused connection also makes the socket writable, so poll alone does not prove
        // success; SO_ERROR holds the real outcome, 0 when connected.
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (::getsockopt(_sock, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) soerr = errno;
        if (soerr != 0) {
            _signal_error(prefix + ErrnoText(soerr));
            return;
        }
    }
    _connected = true;
    _connection_error = false;
}

std::vector<std::uint8_t> Iface_Tcp::ReadAvailable(std::size_t MaxLength, double Timeout_s) {
    // Without a connection nothing is allocated, and the zero length makes ReadInto return before
    // it touches the pointer.
    std::vector<std::uint8_t> out(_connected && _sock >= 0 ? MaxLength : 0);
    out.resize(ReadInto(out.data(), out.size(), Timeout_s));
    return out;
}

std::size_t Iface_Tcp::ReadInto(std::uint8_t* dst, std::size_t max_length, double timeout_s) {
    _last_read_waited = false;
    // A zero length must stop here: recv() could return 0 for it, which is taken below as the peer
    // having closed.
    if (!_connected || _sock < 0 || max_length == 0) return 0;

    ssize_t n;
    do {
        n = ::recv(_sock, dst, max_length, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Nothing waiting: only now is it worth a poll, and the time-out.
        int timeout_ms = 0;
        // Rounded up so that a short wait does not become none: 0.0004 s gives 1 ms. The cap of an
        // hour keeps the value within int; zero, negative, infinite and NaN time-outs all mean no
        // wait.
        if (timeout_s > 0 && std::isfinite(timeout_s))
            timeout_ms = static_cast<int>(std::ceil(std::min(timeout_s, 3600.0) * 1000.0));
        _last_read_waited = timeout_ms > 0;
        if (timeout_ms == 0) return 0;
        short revents = 0;
        const int rc = PollFor(_sock, POLLIN, timeout_ms, revents);
        if (rc < 0) {
            _signal_error(ErrnoText(errno));
            return 0;
        }
        if (rc == 0) return 0;
        do {
            n = ::recv(_sock, dst, max_length, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
    }
    if (n > 0) return static_cast<std::size_t>(n);
    // Zero bytes is the peer's orderly close, whereas "nothing yet" comes as EAGAIN and returns 0
    // with the connection kept.
    if (n == 0) {
        _signal_error("connection closed by the unit");
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        _signal_error(ErrnoText(errno));
    }
    return 0;
}

void Iface_Tcp::SendList(const std::vector<std::uint8_t>& ListTX) {
    if (_sock < 0) {
        _signal_error("send without a connection");
        return;
    }
    if (!_connected) return;

    // One deadline covers the whole list, however many partial sends it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
    std::size_t sent = 0;
    while (sent < ListTX.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(_sock, ListTX.data() + sent, ListTX.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            _signal_error(ErrnoText(errno));
            return;
        }
        // The socket buffer is full: wait for room, but never past the limit.
        int left = RemainingMs(deadline);
        short revents = 0;
        if (left <= 0 || PollFor(_sock, POLLOUT, left, revents) <= 0) {
            _signal_error("send timed out after " + std::to_string(sent) + " of " +
                         std::to_string(ListTX.size()) + " bytes");
            return;
        }
    }
}

// Leaves _connected and _connection_error as they are: GetConnected turns false through _sock
// alone, and Connect may be called again if no error was flagged.
bool Iface_Tcp::Disconnect() {
    if (!_connected || _sock < 0) return false;
    int rc = ::close(_sock);
    _sock = -1;
    return rc == 0;
}

void Iface_Tcp::RaiseError() {
    _close_socket();
    _connected = false;
    _connection_error = true;
}

void Iface_Tcp::_signal_error(const std::string& err_msg) {
    std::cout << "Iface_Tcp Ex: " << err_msg << std::endl;
    _connection_error = true;
    _close_socket();
    _connected = false;
}
