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
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// poll() restarted after signals, with the wait shortened by the time already spent.
int PollFor(int fd, short events, int timeout_ms, short& revents) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR) continue;
        revents = p.revents;
        return rc;
    }
}

}  // namespace

Iface_Tcp::~Iface_Tcp() { _CloseSocket(); }

void Iface_Tcp::_CloseSocket() {
    if (_Sock >= 0) {
        ::close(_Sock);
        _Sock = -1;
    }
}

bool Iface_Tcp::GetConnected() const { return _Sock >= 0 && _Connected; }

void Iface_Tcp::Connect(const std::string& IpAddr, int Port) {
    if (_connection_error || _Sock >= 0) return;
    const std::string prefix = "Iface_Tcp Connect Failed! ";

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (Port <= 0 || Port > 65535) {
        _SignalError(prefix + "invalid port " + std::to_string(Port));
        return;
    }
    addr.sin_port = htons(static_cast<std::uint16_t>(Port));
    if (::inet_pton(AF_INET, IpAddr.c_str(), &addr.sin_addr) != 1) {
        _SignalError(prefix + "not an IPv4 address");
        return;
    }

    _Sock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_Sock < 0) {
        _SignalError(prefix + ErrnoText(errno));
        return;
    }
    int one = 1;
    ::setsockopt(_Sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    if (::connect(_Sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            _SignalError(prefix + ErrnoText(errno));
            return;
        }
        short revents = 0;
        int rc = PollFor(_Sock, POLLOUT, CONNECT_TIMEOUT_MS, revents);
        if (rc == 0) {
            _SignalError(prefix + "timed out");
            return;
        }
        if (rc < 0) {
            _SignalError(prefix + ErrnoText(errno));
            return;
        }
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (::getsockopt(_Sock, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) soerr = errno;
        if (soerr != 0) {
            _SignalError(prefix + ErrnoText(soerr));
            return;
        }
    }
    _Connected = true;
    _connection_error = false;
}

std::vector<std::uint8_t> Iface_Tcp::ReadAvailable(std::size_t MaxLength, double Timeout_s) {
    std::vector<std::uint8_t> out;
    if (!_Connected || _Sock < 0 || MaxLength == 0) return out;

    int timeout_ms = 0;
    if (Timeout_s > 0 && std::isfinite(Timeout_s))
        timeout_ms = static_cast<int>(std::ceil(std::min(Timeout_s, 3600.0) * 1000.0));
    short revents = 0;
    int rc = PollFor(_Sock, POLLIN, timeout_ms, revents);
    if (rc < 0) {
        _SignalError(ErrnoText(errno));
        return out;
    }
    if (rc == 0) return out;

    out.resize(MaxLength);
    ssize_t n;
    do {
        n = ::recv(_Sock, out.data(), MaxLength, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    out.clear();
    if (n == 0) {
        _SignalError("connection closed by the unit");
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        _SignalError(ErrnoText(errno));
    }
    return out;
}

void Iface_Tcp::SendList(const std::vector<std::uint8_t>& ListTX) {
    if (_Sock < 0) {
        _SignalError("send without a connection");
        return;
    }
    if (!_Connected) return;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
    std::size_t sent = 0;
    while (sent < ListTX.size()) {
        ssize_t n = ::send(_Sock, ListTX.data() + sent, ListTX.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            _SignalError(ErrnoText(errno));
            return;
        }
        // The socket buffer is full: wait for room, but never past the limit.
        int left = RemainingMs(deadline);
        short revents = 0;
        if (left <= 0 || PollFor(_Sock, POLLOUT, left, revents) <= 0) {
            _SignalError("send timed out after " + std::to_string(sent) + " of " +
                         std::to_string(ListTX.size()) + " bytes");
            return;
        }
    }
}

bool Iface_Tcp::Disconnect() {
    if (!_Connected || _Sock < 0) return false;
    int rc = ::close(_Sock);
    _Sock = -1;
    return rc == 0;
}

void Iface_Tcp::RaiseError() {
    _CloseSocket();
    _Connected = false;
    _connection_error = true;
}

void Iface_Tcp::_SignalError(const std::string& err_msg) {
    std::cout << "Iface_Tcp Ex: " << err_msg << std::endl;
    _connection_error = true;
    _CloseSocket();
    _Connected = false;
}
