#include "tests/support/unit/FakeUnit.h"

#include "tests/support/unit/UnitMessages.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clk = std::chrono::steady_clock;

int ms_left(Clk::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clk::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for an event on fd in slices, so a stop request is seen within one slice.
// Returns 1 when ready, 0 on time-out or stop, -1 on error.
template <typename StopFn>
int wait_fd(int fd, short events, Clk::time_point deadline, StopFn stopping) {
    for (;;) {
        if (stopping()) return 0;
        int slice = std::min(ms_left(deadline), 20);
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, slice);
        if (rc > 0) return 1;
        if (rc < 0 && errno != EINTR) return -1;
        if (ms_left(deadline) == 0) return 0;
    }
}

}  // namespace

FakeUnit::FakeUnit() {
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listen < 0) throw std::runtime_error("FakeUnit: socket failed");
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_listen, 4) != 0)
        throw std::runtime_error("FakeUnit: bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
}

FakeUnit::~FakeUnit() {
    {
        std::lock_guard lk(_mx);
        _stop = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
    close_now();
    if (_listen >= 0) ::close(_listen);
}

// ---------------------------------------------------------------- steps

FakeUnit& FakeUnit::accept(int timeout_ms) {
    _steps.push_back({Kind::Accept, {}, {}, 0, timeout_ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::send(Bytes bytes) {
    _steps.push_back({Kind::Send, std::move(bytes), {}, 0, 0, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::send_pieces(Bytes bytes, std::vector<std::size_t> sizes, int pause_ms) {
    _steps.push_back({Kind::SendPieces, std::move(bytes), std::move(sizes), 0, pause_ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::expect(Bytes bytes, int timeout_ms) {
    _steps.push_back({Kind::Expect, std::move(bytes), {}, 0, timeout_ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::expect_any(std::size_t n, int timeout_ms) {
    _steps.push_back({Kind::ExpectAny, {}, {}, n, timeout_ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::expect_silence(int ms) {
    _steps.push_back({Kind::ExpectSilence, {}, {}, 0, ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::wait_signal(std::string name, int timeout_ms) {
    _steps.push_back({Kind::WaitSignal, {}, {}, 0, timeout_ms, std::move(name), {}});
    return *this;
}
FakeUnit& FakeUnit::call(std::function<void()> fn) {
    _steps.push_back({Kind::Call, {}, {}, 0, 0, {}, std::move(fn)});
    return *this;
}
FakeUnit& FakeUnit::pause(int ms) {
    _steps.push_back({Kind::Pause, {}, {}, 0, ms, {}, {}});
    return *this;
}
FakeUnit& FakeUnit::close() {
    _steps.push_back({Kind::Close, {}, {}, 0, 0, {}, {}});
    return *this;
}

void FakeUnit::start() {
    if (_thread.joinable()) throw std::logic_error("FakeUnit: script already started");
    _thread = std::thread([this] { _run(); });
}

bool FakeUnit::wait_done(int timeout_ms) {
    std::unique_lock lk(_mx);
    return _cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), [this] { return _done; });
}

bool FakeUnit::done() const {
    std::lock_guard lk(_mx);
    return _done;
}

void FakeUnit::signal(const std::string& name) {
    {
        std::lock_guard lk(_mx);
        _signals.push_back(name);
    }
    _cv.notify_all();
}

std::vector<std::string> FakeUnit::failures() const {
    std::lock_guard lk(_mx);
    return _failures;
}

FakeUnit::Bytes FakeUnit::received() const {
    std::lock_guard lk(_mx);
    return _received;
}

std::size_t FakeUnit::step_index() const {
    std::lock_guard lk(_mx);
    return _step_at;
}

void FakeUnit::_fail(std::size_t idx, const std::string& why) {
    std::lock_guard lk(_mx);
    _failures.push_back("step " + std::to_string(idx) + ": " + why);
}

void FakeUnit::_run() {
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        {
            std::lock_guard lk(_mx);
            if (_stop) break;
            _step_at = i;
        }
        std::string why;
        if (!_run_step(_steps[i], why)) {
            _fail(i, why);
            break;
        }
    }
    {
        std::lock_guard lk(_mx);
        if (_failures.empty()) _step_at = _steps.size();
        _done = true;
    }
    _cv.notify_all();
}

bool FakeUnit::_run_step(const Step& s, std::string& why) {
    switch (s.kind) {
    case Kind::Accept:
        if (!accept_now(s.ms)) {
            why = "no client connected";
            return false;
        }
        return true;
    case Kind::Send:
        if (!_write_all(s.bytes)) {
            why = "send failed";
            return false;
        }
        return true;
    case Kind::SendPieces: {
        std::size_t at = 0;
        auto piece = [&](std::size_t n) {
            n = std::min(n, s.bytes.size() - at);
            Bytes part(s.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       s.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            return _write_all(part);
        };
        for (std::size_t k = 0; k < s.sizes.size() && at < s.bytes.size(); ++k) {
            if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
            if (!piece(s.sizes[k])) {
                why = "send failed";
                return false;
            }
        }
        if (at < s.bytes.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
            if (!piece(s.bytes.size() - at)) {
                why = "send failed";
                return false;
            }
        }
        return true;
    }
    case Kind::Expect: {
        Bytes got;
        if (!_read_exact(s.bytes.size(), s.ms, got, why)) return false;
        if (got != s.bytes) {
            why = "expected " + hex(s.bytes) + " got " + hex(got);
            return false;
        }
        return true;
    }
    case Kind::ExpectAny: {
        Bytes got;
        return _read_exact(s.count, s.ms, got, why);
    }
    case Kind::ExpectSilence: {
        if (_conn < 0) return true;
        Bytes got = read_available_now(s.ms);
        if (!got.empty()) {
            why = "expected silence, got " + hex(got);
            return false;
        }
        return true;
    }
    case Kind::WaitSignal: {
        std::unique_lock lk(_mx);
        bool ok = _cv.wait_for(lk, std::chrono::milliseconds(s.ms), [&] {
            if (_stop) return true;
            for (auto it = _signals.begin(); it != _signals.end(); ++it)
                if (*it == s.name) return true;
            return false;
        });
        if (!ok || _stop) {
            why = "signal '" + s.name + "' never came";
            return false;
        }
        for (auto it = _signals.begin(); it != _signals.end(); ++it)
            if (*it == s.name) {
                _signals.erase(it);
                break;
            }
        return true;
    }
    case Kind::Call:
        s.fn();
        return true;
    case Kind::Pause:
        std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
        return true;
    case Kind::Close:
        close_now();
        return true;
    }
    return false;
}

bool FakeUnit::_read_exact(std::size_t n, int timeout_ms, Bytes& out, std::string& why) {
    if (_conn < 0) {
        why = "not connected";
        return false;
    }
    out.clear();
    const auto deadline = Clk::now() + std::chrono::milliseconds(timeout_ms);
    auto stopping = [this] {
        std::lock_guard lk(_mx);
        return _stop;
    };
    while (out.size() < n) {
        int rc = wait_fd(_conn, POLLIN, deadline, stopping);
        if (rc <= 0) {
            why = "wanted " + std::to_string(n) + " bytes, got " + std::to_string(out.size()) +
                  (out.empty() ? "" : " (" + hex(out) + ")");
            return false;
        }
        std::uint8_t buf[4096];
        std::size_t want = std::min(sizeof buf, n - out.size());
        ssize_t got = ::recv(_conn, buf, want, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            why = "client closed after " + std::to_string(out.size()) + " of " + std::to_string(n) + " bytes";
            return false;
        }
        out.insert(out.end(), buf, buf + got);
        std::lock_guard lk(_mx);
        _received.insert(_received.end(), buf, buf + got);
    }
    return true;
}

bool FakeUnit::_write_all(const Bytes& bytes) {
    if (_conn < 0) return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::send(_conn, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------- direct use

bool FakeUnit::accept_now(int timeout_ms) {
    const auto deadline = Clk::now() + std::chrono::milliseconds(timeout_ms);
    auto stopping = [this] {
        std::lock_guard lk(_mx);
        return _stop;
    };
    if (wait_fd(_listen, POLLIN, deadline, stopping) <= 0) return false;
    int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    close_now();
    _conn = fd;
    return true;
}

bool FakeUnit::send_now(const Bytes& bytes) { return _write_all(bytes); }

std::uint16_t FakeUnit::next_word(int timeout_ms) {
    for (;;) {
        auto w = read_now(2, timeout_ms);
        if (!w) return 0xFFFF;
        const auto word = static_cast<std::uint16_t>((*w)[0] | ((*w)[1] << 8));
        if (word != 28) return word;
        send_now(unitmsg::heartbeat_resp());
    }
}

std::optional<FakeUnit::Bytes> FakeUnit::read_now(std::size_t n, int timeout_ms) {
    Bytes out;
    std::string why;
    if (!_read_exact(n, timeout_ms, out, why)) return std::nullopt;
    return out;
}

FakeUnit::Bytes FakeUnit::read_available_now(int timeout_ms) {
    Bytes out;
    if (_conn < 0) return out;
    pollfd p{_conn, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return out;
    std::uint8_t buf[4096];
    ssize_t got = ::recv(_conn, buf, sizeof buf, MSG_DONTWAIT);
    if (got > 0) {
        out.assign(buf, buf + got);
        std::lock_guard lk(_mx);
        _received.insert(_received.end(), buf, buf + got);
    }
    return out;
}

bool FakeUnit::peer_closed_now(int timeout_ms) {
    if (_conn < 0) return true;
    const auto deadline = Clk::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd p{_conn, POLLIN, 0};
        int rc = ::poll(&p, 1, ms_left(deadline));
        if (rc <= 0) return false;
        std::uint8_t buf[4096];
        ssize_t got = ::recv(_conn, buf, sizeof buf, MSG_DONTWAIT);
        if (got == 0) return true;
        if (got < 0) return errno != EAGAIN && errno != EINTR;
        std::lock_guard lk(_mx);
        _received.insert(_received.end(), buf, buf + got);
    }
}

void FakeUnit::close_now() {
    if (_conn >= 0) {
        ::close(_conn);
        _conn = -1;
    }
}

std::string FakeUnit::hex(const Bytes& bytes) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) out += ' ';
        out += b;
    }
    return out;
}
