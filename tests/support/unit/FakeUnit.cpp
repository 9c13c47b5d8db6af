/*
 * Plays a scripted TCP peer on a loopback port. The builder methods queue steps, start() runs them
 * in order on one thread up to the first failure, and a second thread per connection reads the
 * client's bytes, answers heartbeat requests and puts the rest in an inbox that reading steps and
 * direct calls take from. _mx guards the inbox, parser state, signals and results; _wmx keeps
 * writes whole and is taken first where both are held. Queue the steps before start(), as the
 * script thread reads them without a lock.
 */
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
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

using Clk = std::chrono::steady_clock;

// Cuts down to whole milliseconds and stops at 0, because a negative time-out would make poll()
// wait for ever.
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
        // With 50 ms left the slices are 20, 20 and 10. A deadline already past still gets one
        // poll of 0 ms, so a descriptor that is ready is noticed.
        int slice = std::min(ms_left(deadline), 20);
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, slice);
        if (rc > 0) return 1;
        if (rc < 0 && errno != EINTR) return -1;
        if (ms_left(deadline) == 0) return 0;
    }
}

// The client's words the unit must know to follow its byte stream.
constexpr std::uint16_t HEARTBEAT_REQUEST = 28;
constexpr std::uint16_t UPLOAD_REQUEST = 22;
constexpr std::uint16_t CLOCK_SETTING = 70;
constexpr std::uint8_t DENY_WORD[] = {0x1B, 0x00};
// Bytes that follow the word itself. They are counted through and not read as words, like the
// upload's data below.
constexpr std::size_t CLOCK_SETTING_REST = 6;
// Settings, then the 200 programs.
constexpr std::size_t UPLOAD_DATA = 29 + 200 * 86;
// The reader stops receiving at this size. It looks before each read, so the inbox can pass the
// limit by about one buffer of 4096 bytes.
constexpr std::size_t INBOX_LIMIT = std::size_t{1} << 20;

}  // namespace

// The port listens from here on, before any script runs: a client may connect early and waits in
// the backlog until an accept takes it.
FakeUnit::FakeUnit(Heartbeats heartbeats) : _heartbeats(heartbeats) {
    _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wake < 0) throw std::runtime_error("FakeUnit: eventfd failed");
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listen < 0) throw std::runtime_error("FakeUnit: socket failed");
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel pick a free one; getsockname below finds out which.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_listen, 4) != 0)
        throw std::runtime_error("FakeUnit: bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
}

// The script thread is joined first because it uses the connection and may replace it. _wake is
// closed last, since close_now still writes to it to stop the reader. A running Pause or Call step
// is not cut short, so the join waits for it.
FakeUnit::~FakeUnit() {
    {
        std::lock_guard lk(_mx);
        _stop = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
    close_now();
    if (_listen >= 0) ::close(_listen);
    ::close(_wake);
}

// ---------------------------------------------------------------- steps

FakeUnit& FakeUnit::accept(int timeout_ms) {
    // The fields go by position: kind, bytes, piece sizes, count, milliseconds, name, function.
    // Each kind fills just those _run_step reads for it.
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
    // The function runs on the script thread, so what it shares with the test needs its own
    // locking.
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
    // The thread stays joinable until the destructor joins it, so an object plays one script in
    // its life.
    if (_thread.joinable()) throw std::logic_error("FakeUnit: script already started");
    _thread = std::thread([this] { _run(); });
}

bool FakeUnit::wait_done(int timeout_ms) {
    std::unique_lock lk(_mx);
    // True means the script has ended, also by a failed step; failures() tells which.
    return _cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), [this] { return _done; });
}

bool FakeUnit::done() const {
    std::lock_guard lk(_mx);
    return _done;
}

void FakeUnit::signal(const std::string& name) {
    {
        std::lock_guard lk(_mx);
        // Signals are kept until a step takes them, so one sent before its wait_signal step is not
        // lost.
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
        // After a failure _step_at stays on the step that failed; with none it moves past the last
        // one.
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
        // Held over the pauses too, so that no heartbeat answer lands between two pieces. The
        // reader waits in _answer meanwhile.
        std::lock_guard writing(_wmx);
        auto piece = [&](std::size_t n) {
            // Cuts a size that runs past the end: 10 bytes in sizes 4 and 20 go out as 4 and 6.
            n = std::min(n, s.bytes.size() - at);
            Bytes part(s.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       s.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            return _write_locked(part);
        };
        for (std::size_t k = 0; k < s.sizes.size() && at < s.bytes.size(); ++k) {
            if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
            if (!piece(s.sizes[k])) {
                why = "send failed";
                return false;
            }
        }
        // Whatever the sizes leave over goes as one last piece: 10 bytes in sizes 3 and 3 go out
        // as 3, 3 and 4.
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
        // Returns at the first bytes, or early with none when the client closes, so a close passes
        // as silence. Heartbeat requests do not break it unless the unit is in silent mode, where
        // they reach the inbox as well.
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
        // A stop fails the step even if the signal is there, which ends the script.
        if (!ok || _stop) {
            why = "signal '" + s.name + "' never came";
            return false;
        }
        for (auto it = _signals.begin(); it != _signals.end(); ++it)
            if (*it == s.name) {
                // Takes one entry only: two waits for the same name need two signals.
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

// Waits until the inbox holds want bytes, then removes up to n, fewer if the deadline, a close or
// a stop came first. The caller holds _mx through lk. Exact reads pass the same number twice; a
// want of 1 with a huge n takes whatever is there. Bytes enter _received here, when taken, and not
// when they arrive.
FakeUnit::Bytes FakeUnit::_take_inbox(std::unique_lock<std::mutex>& lk, std::size_t want, std::size_t n,
                                      Clk::time_point deadline) {
    _cv.wait_until(lk, deadline,
                   [&] { return _inbox.size() >= want || _peer_closed || _stop || _reader_stop; });
    const std::size_t take = std::min(n, _inbox.size());
    Bytes out(_inbox.begin(), _inbox.begin() + static_cast<std::ptrdiff_t>(take));
    _inbox.erase(_inbox.begin(), _inbox.begin() + static_cast<std::ptrdiff_t>(take));
    _received.insert(_received.end(), out.begin(), out.end());
    // The reader may be waiting for room.
    if (take > 0) _cv.notify_all();
    return out;
}

bool FakeUnit::_read_exact(std::size_t n, int timeout_ms, Bytes& out, std::string& why) {
    if (_conn < 0) {
        why = "not connected";
        return false;
    }
    std::unique_lock lk(_mx);
    // A short read is not put back: with 3 of 5 bytes there at the deadline, those 3 are gone from
    // the inbox and appear in out.
    out = _take_inbox(lk, n, n, Clk::now() + std::chrono::milliseconds(timeout_ms));
    if (out.size() == n) return true;
    if (_peer_closed)
        why = "client closed after " + std::to_string(out.size()) + " of " + std::to_string(n) + " bytes";
    else
        why = "wanted " + std::to_string(n) + " bytes, got " + std::to_string(out.size()) +
              (out.empty() ? "" : " (" + hex(out) + ")");
    return false;
}

bool FakeUnit::_write_all(const Bytes& bytes) {
    // Once the unit denies an upload, the client's next bytes are words again.
    if (bytes.size() >= 2 && bytes[0] == DENY_WORD[0] && bytes[1] == DENY_WORD[1]) {
        std::lock_guard lk(_mx);
        // Done before the write, so the parser is back on words by the time the client can react.
        // Only a send that begins with the two deny bytes is noticed, and send_pieces does not
        // pass through here.
        if (_stream.upload) _stream = {};
    }
    std::lock_guard writing(_wmx);
    return _write_locked(bytes);
}

// The caller holds _wmx.
bool FakeUnit::_write_locked(const Bytes& bytes) {
    if (_conn < 0) return false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // send() may take only part, hence the loop. MSG_NOSIGNAL turns a write to a closed peer
        // into an error; SIGPIPE would by default end the test process.
        ssize_t n = ::send(_conn, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------- the client's bytes

void FakeUnit::_start_reader() {
    {
        // Clears what belongs to one connection; _received and the signals carry over to the next.
        // The previous reader must be joined by now, as assigning to a joinable std::thread
        // terminates the process.
        std::lock_guard lk(_mx);
        _inbox.clear();
        _peer_closed = false;
        _reader_stop = false;
        _stream = {};
        _in_tightening = false;
        _kept = 0;
        _answered = 0;
    }
    _reader = std::thread([this] { _read_client(); });
}

void FakeUnit::_stop_reader() {
    if (!_reader.joinable()) return;
    {
        std::lock_guard lk(_mx);
        // The flag ends a wait for room in the inbox, the write to _wake below ends a poll. The
        // reader may be in either, so both are needed.
        _reader_stop = true;
    }
    _cv.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(_wake, &one, sizeof one);
    _reader.join();
    // Emptied for the next reader, whose first poll would otherwise see the old wake-up and
    // return.
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t r = ::read(_wake, &drained, sizeof drained);
    std::lock_guard lk(_mx);
    _reader_stop = false;
}

void FakeUnit::_read_client() {
    const int fd = _conn;
    for (;;) {
        {
            std::unique_lock lk(_mx);
            // Waits while the inbox is full; step and direct reads make room and notify.
            _cv.wait(lk, [this] { return _reader_stop || _inbox.size() < INBOX_LIMIT; });
            if (_reader_stop) return;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {_wake, POLLIN, 0}};
        const int rc = ::poll(p, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc > 0 && p[1].revents != 0) return;
        std::uint8_t buf[4096];
        // MSG_DONTWAIT keeps the thread out of a blocking recv that _wake could not end. A failed
        // poll is treated like a failed recv: the connection counts as closed.
        const ssize_t got = rc < 0 ? -1 : ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        int requests = 0;
        {
            std::lock_guard lk(_mx);
            if (got > 0) {
                _take_from_client(buf, static_cast<std::size_t>(got), requests);
            } else {
                // A word cut by the close still reaches the test.
                if (_stream.word_start) _to_inbox(*_stream.word_start);
                _stream.word_start.reset();
                _peer_closed = true;
            }
        }
        _cv.notify_all();
        if (got <= 0) return;
        // Called without _mx, because _answer takes _wmx first and its write may block.
        _answer(requests);
    }
}

void FakeUnit::_answer(int n) {
    const Bytes answer = unitmsg::heartbeat_resp();
    // The write lock first: a tightening's part on its way ends before the
    // unit looks whether a tightening is open.
    std::lock_guard writing(_wmx);
    {
        std::lock_guard lk(_mx);
        if (_in_tightening) {
            // Answers due during a tightening are only counted; tightening_ends sends them.
            _kept += n;
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!_write_locked(answer)) return;
        std::lock_guard lk(_mx);
        // Counts answers written in full, so the kept ones are not in it yet.
        ++_answered;
    }
}

void FakeUnit::tightening_begins() {
    std::lock_guard lk(_mx);
    _in_tightening = true;
}

void FakeUnit::tightening_ends() {
    int kept = 0;
    {
        std::lock_guard lk(_mx);
        _in_tightening = false;
        // Taken under the same lock that clears the flag, so a request is either in this count or
        // answered by the reader, not both. If a new tightening opens before _answer looks, the
        // count is kept again.
        kept = std::exchange(_kept, 0);
    }
    _answer(kept);
}

void FakeUnit::_to_inbox(std::uint8_t b) { _inbox.push_back(b); }

// Splits the stream into words and fixed-length rests, with _mx held by the caller. The state
// lives in _stream, so a word or message cut between two reads goes on where it stopped. For
// example 1C 00 46 00 and six more bytes give one request, and the inbox gets 46 00 and the six.
void FakeUnit::_take_from_client(const std::uint8_t* bytes, std::size_t n, int& requests) {
    using Part = ClientStream::Part;
    ClientStream& s = _stream;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (_heartbeats == Heartbeats::silent) {
            _to_inbox(b);
            continue;
        }
        if (s.part == Part::message_rest) {
            _to_inbox(b);
            // The reset also clears the upload mark, so a deny sent after the last data byte
            // changes nothing.
            if (--s.rest == 0) s = {};
            continue;
        }
        if (!s.word_start) {
            s.word_start = b;
            continue;
        }
        // Low byte first: 16 00 is 22, the upload request.
        const auto word = static_cast<std::uint16_t>(*s.word_start | (b << 8));
        const std::uint8_t first = *s.word_start;
        s.word_start.reset();
        if (word == HEARTBEAT_REQUEST) {
            // The request's bytes skip the inbox, so neither expect steps nor received() see them.
            ++requests;
            continue;
        }
        // Other words pass through as they came. A message with data after its word needs a case
        // below, or its data is read as words and a 1C 00 among them is swallowed as a heartbeat.
        _to_inbox(first);
        _to_inbox(b);
        if (word == CLOCK_SETTING) {
            s.part = Part::message_rest;
            s.rest = CLOCK_SETTING_REST;
        } else if (word == UPLOAD_REQUEST) {
            s.part = Part::message_rest;
            s.rest = UPLOAD_DATA;
            s.upload = true;
        }
    }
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
    // The old connection goes only once a new one is accepted; a time-out leaves it open.
    close_now();
    // Set before the reader starts, which copies the descriptor once.
    _conn = fd;
    _start_reader();
    return true;
}

bool FakeUnit::send_now(const Bytes& bytes) { return _write_all(bytes); }

std::uint16_t FakeUnit::next_word(int timeout_ms) {
    auto w = read_now(2, timeout_ms);
    // Also what a client word of FF FF gives, so the two cannot be told apart here.
    if (!w) return 0xFFFF;
    return static_cast<std::uint16_t>((*w)[0] | ((*w)[1] << 8));
}

std::optional<FakeUnit::Bytes> FakeUnit::read_now(std::size_t n, int timeout_ms) {
    Bytes out;
    std::string why;
    // The bytes of a short read are dropped here, though received() still has them.
    if (!_read_exact(n, timeout_ms, out, why)) return std::nullopt;
    return out;
}

FakeUnit::Bytes FakeUnit::read_available_now(int timeout_ms) {
    if (_conn < 0) return {};
    std::unique_lock lk(_mx);
    return _take_inbox(lk, 1, _inbox.max_size(), Clk::now() + std::chrono::milliseconds(timeout_ms));
}

bool FakeUnit::peer_closed_now(int timeout_ms) {
    if (_conn < 0) return true;
    const auto deadline = Clk::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lk(_mx);
    for (;;) {
        // Whatever comes before the end is taken, so the reader never waits for room.
        _take_inbox(lk, 1, _inbox.max_size(), deadline);
        // True only once the inbox is empty too; the bytes taken on the way stay in received().
        if (_peer_closed && _inbox.empty()) return true;
        // The stop must end the loop, as _take_inbox no longer waits once _stop is set.
        if (Clk::now() >= deadline || _stop) return false;
    }
}

void FakeUnit::close_now() {
    // The reader is joined before the descriptor is closed; otherwise it could poll a number the
    // system has already given to something else. Without a connection both parts do nothing.
    _stop_reader();
    if (_conn >= 0) {
        ::close(_conn);
        _conn = -1;
    }
}

int FakeUnit::heartbeats_answered() const {
    std::lock_guard lk(_mx);
    return _answered;
}

std::string FakeUnit::hex(const Bytes& bytes) {
    std::string out;
    // Two digits and the final null fit; 1B and 00 come out as "1B 00".
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) out += ' ';
        out += b;
    }
    return out;
}
