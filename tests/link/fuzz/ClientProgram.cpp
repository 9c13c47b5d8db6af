#include "tests/link/fuzz/ClientProgram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "link/ZPC_ClientManage.h"
#include "records/Clock.h"
#include "tests/link/fuzz/ClientExpect.h"
#include "tests/support/unit/UnitMessages.h"

namespace {

using unitmsg::Bytes;

// Far below the loopback socket buffers: what the unit sends never blocks,
// and never depends on how fast the client reads.
constexpr std::size_t MAX_UNIT_BYTES = 48 * 1024;
constexpr int MAX_OPS = 64;
// Transfers are the dearest operations (200 records each way): one of each
// per program covers their paths, and keeps a run fast enough to make many.
constexpr int MAX_TRANSFERS = 1;
// An idle step reads at least this much of what is waiting in the socket.
constexpr std::size_t IDLE_READ_BYTES = ZPC_RX_CHUNK_SIZE;
// Steps enough for a whole upload: two per record, and a few more.
constexpr int UPLOAD_STEPS = 2 * (MACHINE_VALUES_PRGS_NUMBER + 1) + 8;

int ListeningSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        std::abort();
    port = ntohs(addr.sin_port);
    return fd;
}

// One listening socket for the whole run, and a port where nothing listens.
struct Ports {
    int listen_fd = -1;
    int port = 0;
    int refusing_port = 0;
    Ports() {
        listen_fd = ListeningSocket(port);
        // Bound but not listening: a connection there is refused at once.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            std::abort();
        refusing_port = ntohs(addr.sin_port);
    }
};

Ports& TheTcpPorts() {
    static Ports p;
    return p;
}

// Closes with a reset: neither side is left in TIME_WAIT, so a million
// connections do not use up the loopback ports.
void ResetClose(int& fd) {
    if (fd < 0) return;
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
    fd = -1;
}

// The unit's end of the connection.
class Unit {
public:
    ~Unit() {
        ResetClose(_fd);
        DropPending();
    }
    // Takes the client's connection once it is there.
    void Accept() {
        const int fd = ::accept4(TheTcpPorts().listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Each send goes out at once: with Nagle's rule a message could wait
        // for the client's delayed acknowledgement, and the path would then
        // depend on time.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ResetClose(_fd);
        _fd = fd;
        _sent = 0;
        _write_shut = false;
        _received.clear();
    }
    // Takes what the client sent; the last MAX_KEPT bytes are kept for checks.
    void Drain() {
        std::uint8_t buf[4096];
        ssize_t n;
        while (_fd >= 0 && (n = ::recv(_fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
            if (_received.size() + static_cast<std::size_t>(n) > MAX_KEPT) _received.clear();
            _received.insert(_received.end(), buf, buf + n);
        }
    }
    // What the client sent since the last call.
    Bytes TakeReceived() {
        Drain();
        Bytes out;
        out.swap(_received);
        return out;
    }
    // Bytes sent here that TCP holds back (its window lets only so many small
    // segments go before the client's acknowledgement, which its next read
    // sends); the rest is in the client's socket already.
    std::size_t Unsent() const {
        int n = 0;
        if (_fd < 0 || ::ioctl(_fd, SIOCOUTQNSD, &n) != 0) return 0;
        return static_cast<std::size_t>(n);
    }
    // A connection that still carries what this end sends.
    bool Open() const { return _fd >= 0 && !_write_shut; }
    // False when nothing went out (no connection, or over the limit).
    bool Send(const Bytes& b) {
        if (_fd < 0 || b.empty() || _sent + b.size() > MAX_UNIT_BYTES) return false;
        _sent += b.size();
        return ::send(_fd, b.data(), b.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
    }
    void Close(bool reset) {
        if (_fd < 0) return;
        if (reset)
            ResetClose(_fd);
        else
            ::shutdown(_fd, SHUT_WR);
        _write_shut = true;
    }
    // Connections left in the backlog by an earlier program.
    static void DropPending() {
        for (;;) {
            int fd = ::accept4(TheTcpPorts().listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            ResetClose(fd);
        }
    }

private:
    static constexpr std::size_t MAX_KEPT = 64 * 1024;
    int _fd = -1;
    std::size_t _sent = 0;
    bool _write_shut = false;
    Bytes _received;
};

std::string Text(FuzzedDataProvider& in, std::size_t max) { return in.ConsumeRandomLengthString(max); }

// Field values for the records of a transfer: 200 programs are too many to
// take from the input one by one, so a seed from the input drives them.
class Values {
public:
    explicit Values(std::uint64_t seed) : _s(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (_s += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Now and then the edges of the field's width.
    std::uint32_t u(int bytes) {
        const std::uint64_t r = next();
        const std::uint64_t top = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        switch (r % 8) {
        case 0: return 0;
        case 1: return static_cast<std::uint32_t>(top);
        case 2: return static_cast<std::uint32_t>((top >> 1) + 1);
        default: return static_cast<std::uint32_t>((r >> 8) & top);
        }
    }
    bool flag() { return next() % 2 == 0; }
    // Any bytes, zero bytes and bytes above 0x7F included, sometimes longer
    // than the field.
    std::string text(std::size_t width) {
        std::string t(next() % (width + 3), '\0');
        for (auto& c : t) {
            const std::uint64_t r = next();
            c = static_cast<char>(r % 4 == 0 ? r >> 8 : 0x20 + (r >> 8) % 0x5F);
        }
        return t;
    }
    unitmsg::Settings settings() {
        unitmsg::Settings m;
        m.unit = u(4), m.language = u(4), m.resettype = u(4), m.barcode_mode = u(4), m.passcode = u(4);
        m.tqmode = flag(), m.showstats = flag(), m.passcode_on = flag();
        m.prgcurr = u(4), m.blockonusb = flag(), m.dockenable = flag();
        return m;
    }
    unitmsg::Program program(int index) {
        unitmsg::Program m;
        m.index = static_cast<std::uint16_t>(index);
        m.tqtarg = u(4), m.tqmin = u(4), m.tqmax = u(4);
        m.tol = static_cast<std::uint16_t>(u(2)), m.mode = static_cast<std::uint16_t>(u(2));
        m.screws = static_cast<std::uint16_t>(u(2)), m.clear_after = static_cast<std::uint16_t>(u(2));
        m.lowpass_freq = static_cast<std::uint16_t>(u(2)), m.trigger_lvl = u(4);
        m.trigger_delay = static_cast<std::uint16_t>(u(2)), m.trigger_speed = static_cast<std::uint16_t>(u(2));
        m.trigger_mode = static_cast<std::uint8_t>(u(1));
        m.clear_after_on = flag(), m.lowpass_on = flag();
        m.descr = text(31), m.barcode = text(17);
        m.dock = static_cast<std::uint8_t>(u(1)), m.substitute_units = static_cast<std::uint8_t>(u(1));
        m.auto_trigger = flag();
        return m;
    }

private:
    std::uint64_t _s;
};

unitmsg::Stats StatsFrom(FuzzedDataProvider& in) {
    unitmsg::Stats m;
    Values v(in.ConsumeIntegral<std::uint64_t>());
    m.avg = v.u(4), m.cm = v.u(4), m.cmk = static_cast<std::int32_t>(v.u(4)), m.std_ = v.u(4);
    m.lsl = v.u(4), m.usl = v.u(4), m.spread = v.u(4), m.min = v.u(4), m.max = v.u(4);
    m.prgcurr = v.u(4), m.target = v.u(4), m.actual = v.u(4), m.unit = v.u(4);
    m.tol = static_cast<std::uint16_t>(v.u(2)), m.screws = static_cast<std::uint16_t>(v.u(2));
    m.mode = static_cast<std::uint16_t>(v.u(2));
    m.ok = static_cast<std::uint8_t>(v.u(1)), m.nok = static_cast<std::uint8_t>(v.u(1));
    m.result = static_cast<std::uint8_t>(v.u(1));
    return m;
}

Bytes UnitMessage(FuzzedDataProvider& in) {
    using namespace unitmsg;
    switch (in.ConsumeIntegralInRange<int>(0, 14)) {
    case 0: {
        Intro m;
        m.fw = in.ConsumeBool() ? "0H.00.22" : Text(in, 12);
        m.encpulses = in.ConsumeIntegral<std::uint16_t>();
        m.maxtq = in.ConsumeIntegral<std::uint32_t>();
        m.model = Text(in, 16);
        m.word = in.ConsumeBool() ? 25 : in.ConsumeIntegral<std::uint16_t>();
        return intro(m);
    }
    case 1: {
        Settings m;
        m.unit = in.ConsumeIntegral<std::uint32_t>();
        m.tqmode = in.ConsumeBool();
        m.word = in.ConsumeBool() ? 26 : in.ConsumeIntegral<std::uint16_t>();
        return settings(m);
    }
    case 2: {
        Program m;
        m.index = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint16_t>(0, 199) : in.ConsumeIntegral<std::uint16_t>();
        m.tqtarg = in.ConsumeIntegral<std::uint32_t>();
        m.descr = Text(in, 31);
        m.word = in.ConsumeBool() ? 26 : in.ConsumeIntegral<std::uint16_t>();
        return program(m);
    }
    case 3: {
        AcqStart m;
        m.ttm_onoff = in.ConsumeIntegralInRange<std::uint8_t>(0, 2);
        m.peak_or_track = in.ConsumeIntegralInRange<std::uint16_t>(0, 2);
        m.trg_delay = in.ConsumeIntegral<std::uint16_t>();
        return acq_start(m);
    }
    case 4: {
        Bytes words;
        for (int i = 0, n = in.ConsumeIntegralInRange<int>(1, 64); i < n; ++i) {
            const Bytes w = torque(in.ConsumeIntegral<std::int32_t>());
            words.insert(words.end(), w.begin(), w.end());
        }
        return words;
    }
    case 5: return end_word();
    case 6: return tqmax_text(Text(in, 24), in.ConsumeBool() ? 31 : in.ConsumeIntegral<std::uint16_t>());
    case 7: {
        Stats m;
        m.cmk = in.ConsumeIntegral<std::int32_t>();
        m.ok = in.ConsumeIntegral<std::uint8_t>();
        m.nok = in.ConsumeIntegral<std::uint8_t>();
        m.word = in.ConsumeBool() ? 26 : in.ConsumeIntegral<std::uint16_t>();
        return stats(m);
    }
    case 8: return result_info(Text(in, 31), Text(in, 64), in.ConsumeBool() ? 32 : in.ConsumeIntegral<std::uint16_t>());
    case 9: return heartbeat_resp();
    case 10: return pos_resp();
    case 11: return deny();
    case 12: return reset_screw_word();
    case 13: return reset_prg_word();
    default: return result_info_on();
    }
}

// A record the unit cannot take in one of its fields, now and then. The
// records are built once: a fuzz run makes many uploads.
void UploadRecords(FuzzedDataProvider& in, ZPC_ClientManage& client) {
    static const std::vector<PrgsData> defaults(MACHINE_VALUES_PRGS_NUMBER);
    static std::vector<PrgsData> prgs = defaults;
    SettingsData settings;
    const int spoiled = in.ConsumeIntegralInRange<int>(0, 199);
    PrgsData& p = prgs[static_cast<std::size_t>(spoiled)];
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 1: p.set_datafield_value(p.id_tol, in.ConsumeFloatingPoint<double>()); break;
    case 2: p.set_datafield_value(p.id_descr, std::int64_t{1}); break;
    case 3: settings.set_datafield_value(settings.id_passcode, in.ConsumeIntegral<std::int64_t>()); break;
    case 4: p.set_datafield_value(p.id_descr, Bytes{'A', 0, 'B'}); break;
    default: break;
    }
    client.SendSettingsData(settings);
    client.SendProgData(prgs);
    client.SetCommand(ZPC_CMD_UPLOAD_REQ);
    p = defaults[static_cast<std::size_t>(spoiled)];
}

// What the worker would do with the client's flags after a step.
void Acknowledge(FuzzedDataProvider& in, ZPC_ClientManage& c) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: c.SetNewDataRead(); break;
    case 1: c.ResetUploadEnded(); break;
    case 2: c.ConsumeUploadForbidden(); break;
    case 3: c.SetNewTqLimitsRead(); break;
    case 4: c.ConsumeSampleTorque(); break;
    case 5: c.SetTqMaxAsStrRead(); break;
    case 6: c.SetTableDataRead(); break;
    case 7: c.ConsumeResetPrgFromUnit(); break;
    case 8: c.ConsumeResetScrewFromUnit(); break;
    default: c.ResetConnectionError(); break;
    }
}

void AcknowledgeAll(ZPC_ClientManage& c) {
    c.SetNewDataRead();
    c.ResetUploadEnded();
    c.ConsumeUploadForbidden();
    c.SetNewTqLimitsRead();
    c.SetTqMaxAsStrRead();
    c.SetTableDataRead();
}

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

Bytes Word(std::uint16_t w) { return unitmsg::u16(w); }

// What an idle client asks of its own accord (a heartbeat, the clock
// setting, result information) may come before what answers the unit.
Bytes WithoutOwnRequests(Bytes got) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t left = got.size() - at;
        if (left >= 2 && got[at + 1] == 0 && (got[at] == ZPC_CMD_HEARTBEAT_REQ || got[at] == ZPC_CMD_RESULT_INFO_ON))
            at += 2;
        else if (left >= 8 && got[at] == ZPC_CMD_SET_RTC_REQ && got[at + 1] == 0)
            at += 8;
        else
            break;
    }
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at));
    return got;
}

std::string Hex(const Bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < b.size() && i < 24; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 0xF];
        out += ' ';
    }
    return b.size() > 24 ? out + "... (" + std::to_string(b.size()) + " bytes)" : out;
}

// One client, the unit's end and the program's input, with the steps that
// several operations share.
//
// Whatever the unit says on a connection whose byte stream the program can
// follow is checked against what the client hands on. Stray bytes and lone
// messages make the stream unknown until an idle client has read all of them
// (an idle step reads at least IDLE_READ_BYTES of what is waiting) and holds
// nothing back; the transfers and tightenings check only from such a start.
struct Session {
    FuzzedDataProvider& in;
    FakeClock& clock;
    ZPC_ClientManage& client;
    Unit& unit;
    std::uint64_t path = 1469598103934665603u;
    int downloads = 0;
    int uploads = 0;
    std::string mismatch{};
    // Bytes the unit sent that the client may not have read yet.
    std::size_t unread = 0;
    // This connection carried bytes of unknown meaning; result information
    // may have been switched on by them.
    bool noise_on_connection = false;
    bool info_on_said = false;

    void Note(std::uint64_t v) { path = (path ^ v) * 1099511628211u; }
    void Expect(bool ok, const std::string& what) {
        if (!ok && mismatch.empty())
            mismatch = what + " (state " + ZPC_StateName(State()) + (client.GetConnectionError() ? ", link failed)" : ")");
    }
    void ExpectSame(const std::string& diff) { Expect(diff.empty(), diff); }
    void ExpectSent(const Bytes& want, const char* what) {
        const Bytes got = WithoutOwnRequests(unit.TakeReceived());
        if (got != want) Expect(false, std::string("client sent the wrong bytes: ") + what + ": " + Hex(got) + ", wanted " + Hex(want));
    }
    ZPC_ManageState_e State() const { return client.GetStateZPCClientManage(); }

    // What the client sends is drained once per operation: it stays far
    // below the socket buffers, and a step then costs the client's own calls.
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            const ZPC_ManageState_e before = State();
            // An idle step that takes a transfer command reads nothing, and
            // one can read only what has reached the client's socket.
            const bool reads = client.GetCommand() != ZPC_CMD_UPLOAD_REQ && client.GetCommand() != ZPC_CMD_DOWNLOAD_REQ &&
                               unit.Unsent() == 0;
            client.Manage();
            if (before == ZPC_CLIENT_INIT || before == ZPC_CLIENT_CONNECTION) {
                if (State() == ZPC_CLIENT_INTRO_REQ) Accepted();
            } else if (reads && before == ZPC_CLIENT_IDLE && State() == ZPC_CLIENT_IDLE && !client.GetConnectionError()) {
                unread = unread > IDLE_READ_BYTES ? unread - IDLE_READ_BYTES : 0;
            }
            Note(static_cast<std::uint64_t>(State()) << 32 | client.GetRxBuffered() << 1 |
                 (client.GetConnectionError() ? 1 : 0));
        }
    }
    void Accepted() {
        unit.Accept();
        unread = 0;
        noise_on_connection = false;
        info_on_said = false;
    }
    // Bytes whose meaning the program does not follow.
    void Noise(const Bytes& b) {
        if (unit.Send(b)) unread += b.size();
        noise_on_connection = true;
    }
    // Bytes of a checked operation; false when they did not go out whole.
    bool Say(const Bytes& b) {
        if (!unit.Send(b)) return false;
        unread += b.size();
        return true;
    }
    // An idle client on a live link that has taken everything sent to it.
    bool Known() const {
        return unit.Open() && unit.Unsent() == 0 && client.GetConnectState() && !client.GetConnectionError() &&
               State() == ZPC_CLIENT_IDLE && client.GetRxBuffered() == 0 && unread == 0 &&
               !client.GetDisconnectReq() && client.GetCommand() == ZPC_CMD_UNKNOWN;
    }
    // The start of a checked operation: one idle step takes the requests the
    // client makes of its own accord (heartbeat, clock, result information),
    // and the hand-overs of earlier operations are taken as the worker would.
    bool BeginChecked() {
        Step(1);
        (void)unit.TakeReceived();
        AcknowledgeAll(client);
        if (!Known()) return false;
        if (!noise_on_connection)
            Expect(client.GetResultInfoOn() == info_on_said, "result information switched on unasked");
        return true;
    }
    bool InfoOn() const { return noise_on_connection ? client.GetResultInfoOn() : info_on_said; }
    // A checked operation ended with everything it sent taken.
    void EndChecked() {
        if (client.GetRxBuffered() == 0) unread = 0;
    }

    // Connect and take the intro, as a worker would on CONNECT.
    void BringUp() {
        const bool fresh = State() == ZPC_CLIENT_INIT || State() == ZPC_CLIENT_CONNECTION;
        client.SetCommand(ZPC_CMD_START_CONNECTION);
        Step(2);
        unitmsg::Intro intro;
        if (!in.ConsumeBool()) intro.fw = in.ConsumeRandomLengthString(12);
        if (fresh)
            (void)Say(unitmsg::intro(intro));
        else
            Noise(unitmsg::intro(intro));
        Step(3);
        if (fresh && State() == ZPC_CLIENT_IDLE && client.GetRxBuffered() == 0) unread = 0;
        // The client asks for result information on its first idle step.
        if (in.ConsumeBool() && Known() && Say(unitmsg::result_info_on())) {
            info_on_said = true;
            Step(1);
        }
    }

    // A whole download with values from the input, perhaps with one program
    // dropped, given another index or another command word.
    void Download() {
        if (++downloads > MAX_TRANSFERS) return;
        const bool checked = BeginChecked();
        Values v(in.ConsumeIntegral<std::uint64_t>());
        const unitmsg::Settings settings = v.settings();
        std::vector<unitmsg::Program> prgs;
        for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER; ++i) prgs.push_back(v.program(i));
        const int spoiled = in.ConsumeIntegralInRange<int>(-1, 199);
        const int how = in.ConsumeIntegralInRange<int>(0, 2);
        if (spoiled >= 0) {
            auto& p = prgs[static_cast<std::size_t>(spoiled)];
            if (how == 1) p.index = in.ConsumeIntegral<std::uint16_t>();
            if (how == 2) p.word = in.ConsumeIntegral<std::uint16_t>();
        }
        Bytes all = unitmsg::settings(settings);
        for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER; ++i) {
            if (i == spoiled && how == 0) continue;
            const Bytes b = unitmsg::program(prgs[static_cast<std::size_t>(i)]);
            all.insert(all.end(), b.begin(), b.end());
        }
        client.SetCommand(ZPC_CMD_DOWNLOAD_REQ);
        Step(1);
        const bool said = checked && State() == ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS && Say(all);
        if (!said) {
            Noise(all);
            Step(in.ConsumeIntegralInRange<int>(1, 210));
            return;
        }
        for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER + 4; ++i) {
            Step(1);
            if (State() != ZPC_CLIENT_DOWNLOAD_DATA_SETTINGS && State() != ZPC_CLIENT_DOWNLOAD_DATA_PROG) break;
        }

        // The unit's stream as the client should take it: the programs by
        // index, the list complete when index 199 arrives with all others.
        std::vector<const unitmsg::Program*> got(MACHINE_VALUES_PRGS_NUMBER, nullptr);
        int taken = 0;
        enum { WAITING, HANDED_ON, FAILED } outcome = WAITING;
        for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER && outcome == WAITING; ++i) {
            if (i == spoiled && how == 0) continue;
            const auto& p = prgs[static_cast<std::size_t>(i)];
            if (p.word != 26 || p.index >= MACHINE_VALUES_PRGS_NUMBER) continue;
            ++taken;
            got[p.index] = &p;
            if (p.index != MACHINE_VALUES_PRGS_NUMBER - 1) continue;
            bool all_there = true;
            for (auto* g : got) all_there = all_there && g != nullptr;
            outcome = all_there ? HANDED_ON : FAILED;
        }
        Bytes acks = Word(ZPC_CMD_DOWNLOAD_REQ);
        for (int i = 0; i < 1 + taken; ++i) {
            const Bytes a = Word(ZPC_CMD_POS_RESP);
            acks.insert(acks.end(), a.begin(), a.end());
        }
        ExpectSent(acks, "download acknowledgements");
        Expect(client.NewDataToRead() == (outcome == HANDED_ON), "download handed on wrongly");
        Expect(client.GetConnectionError() == (outcome == FAILED), "incomplete download not failed");
        if (outcome == WAITING) Expect(State() == ZPC_CLIENT_DOWNLOAD_DATA_PROG, "download not waiting");
        if (outcome != HANDED_ON) return;
        Expect(State() == ZPC_CLIENT_IDLE, "not idle after a download");
        ExpectSame(DiffSettings(client.GetSettingsData(), settings));
        const auto& list = client.GetProgData();
        Expect(list.size() == static_cast<std::size_t>(MACHINE_VALUES_PRGS_NUMBER), "program list size");
        for (std::size_t i = 0; i < list.size() && i < got.size() && mismatch.empty(); ++i) {
            const std::string d = DiffProgram(list[i], *got[i]);
            Expect(d.empty(), "program " + std::to_string(i) + ": " + d);
        }
        client.SetNewDataRead();
        EndChecked();
    }

    // A whole upload of values from the input that the unit answers record
    // by record, refusing one of them or none; now and then a record holds a
    // value that its wire field cannot carry.
    void Upload() {
        if (++uploads > MAX_TRANSFERS) return;
        const bool checked = BeginChecked();
        Values v(in.ConsumeIntegral<std::uint64_t>());
        const unitmsg::Settings settings = v.settings();
        std::vector<unitmsg::Program> prgs;
        std::vector<PrgsData> records;
        for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER; ++i) {
            prgs.push_back(v.program(i));
            records.push_back(ProgramRecord(prgs.back()));
        }
        const bool unencodable = in.ConsumeIntegralInRange<int>(0, 7) == 0;
        if (unencodable) {
            auto& r = records[in.ConsumeIntegralInRange<std::size_t>(0, 199)];
            r.set_datafield_value(r.id_screws, std::int64_t{0x10000});
        }
        const int refuse_at = in.ConsumeIntegralInRange<int>(0, 260);
        client.SendSettingsData(SettingsRecord(settings));
        client.SendProgData(records);
        client.SetCommand(ZPC_CMD_UPLOAD_REQ);
        int answers = 0;
        bool said = checked;
        for (int i = 0; i < UPLOAD_STEPS; ++i) {
            Step(1);
            if (State() == ZPC_CLIENT_WAIT_CONFIRM_UPLOAD) {
                const Bytes a = answers++ == refuse_at ? unitmsg::deny() : unitmsg::pos_resp();
                if (checked)
                    said = Say(a) && said;
                else
                    Noise(a);
            }
            if (State() != ZPC_CLIENT_WAIT_CONFIRM_UPLOAD && State() != ZPC_CLIENT_UPLOAD_DATA_SETTINGS &&
                State() != ZPC_CLIENT_UPLOAD_DATA_PROG)
                break;
        }
        if (!said) return;

        const int records_acked = MACHINE_VALUES_PRGS_NUMBER + 1;  // settings and programs
        Bytes want;
        if (!unencodable) {
            want = Word(ZPC_CMD_UPLOAD_REQ);
            const int sent = std::min(refuse_at, records_acked);
            for (int r = 0; r < sent; ++r) {
                const Bytes b = r == 0 ? unitmsg::settings(settings) : unitmsg::program(prgs[static_cast<std::size_t>(r - 1)]);
                // Without the command word and the last (spare) byte.
                want.insert(want.end(), b.begin() + 2, b.end() - 1);
            }
        }
        ExpectSent(want, "upload records");
        const bool ends = !unencodable && refuse_at > records_acked;
        Expect(client.GetUploadEnded() == ends, "upload end flag");
        Expect(client.GetUploadForbidden() == !ends, "upload refused flag");
        Expect(State() == ZPC_CLIENT_IDLE && !client.GetConnectionError(), "not idle after an upload");
        client.ResetUploadEnded();
        client.ConsumeUploadForbidden();
        EndChecked();
    }

    // The words of a tightening, one step each, with the clock moving
    // between them; each sample must carry its torque and time.
    // Returns the word that ended the acquisition (0 when none did).
    std::uint32_t Samples(bool checked) {
        std::optional<std::int64_t> first_ns;
        for (int i = 0, n = in.ConsumeIntegralInRange<int>(0, 40); i <= n; ++i) {
            std::uint32_t w;
            if (i == n) {
                const std::uint32_t ends[] = {ZPC_END_DATA_ACQUIRING, ZPC_CMD_RESET_SCREW_REQTO_SW,
                                              ZPC_CMD_RESET_PRG_REQTO_SW, ZPC_END_DATA_ACQUIRING};
                w = ends[in.ConsumeIntegralInRange<int>(0, 3)];
            } else {
                switch (in.ConsumeIntegralInRange<int>(0, 7)) {
                case 0: w = 0; break;
                case 1: w = 0x80000000u; break;
                default: w = static_cast<std::uint32_t>(in.ConsumeIntegralInRange<std::int32_t>(-100000, 100000));
                }
            }
            clock.advance_ms(in.ConsumeIntegralInRange<int>(0, 1500));
            if (!(checked ? Say(unitmsg::u32(w)) : (Noise(unitmsg::u32(w)), true))) return 0;
            Step(1);
            if (!checked) continue;
            const bool ends = w == ZPC_END_DATA_ACQUIRING || w == ZPC_CMD_RESET_SCREW_REQTO_SW ||
                              w == ZPC_CMD_RESET_PRG_REQTO_SW;
            const auto& s = client.GetTorqueTimeValueTuple();
            if (w == 0 || w == ZPC_CMD_RESET_SCREW_REQTO_SW || w == ZPC_CMD_RESET_PRG_REQTO_SW) {
                Expect(!s.has_value(), "a sample for a word that carries none");
            } else {
                const std::int64_t now = clock.monotonic_ns();
                if (!first_ns) first_ns = now;
                const std::int64_t signed_w = static_cast<std::int32_t>(w);
                const std::int64_t torque = w == ZPC_END_DATA_ACQUIRING ? 0 : (signed_w < 0 ? -signed_w : signed_w);
                const double t = static_cast<double>(now - *first_ns) / 1e9;
                Expect(s.has_value() && s->first == torque && std::fabs(s->second - t) < 1e-6,
                       "sample " + std::to_string(i) + " of word " + std::to_string(w));
            }
            if (ends) return w;
            Expect(State() == ZPC_CLIENT_ACQUIRING_DATA, "acquisition left early");
        }
        return 0;
    }

    // A unit's reset of the screw count: the client asks for the statistics,
    // hands them on with the reset, and confirms once the worker took it.
    void ResetScrew(bool checked) {
        const unitmsg::Stats st = StatsFrom(in);
        if (!checked) {
            Noise(unitmsg::stats(st));
            Step(3);
            return;
        }
        ExpectSent(Word(ZPC_CMD_SEND_STATS_REQ), "statistics request on a screw reset");
        Expect(State() == ZPC_CLIENT_WAITING_FOR_RESET_SCREW_TO_COMPLETE, "screw reset not awaited");
        if (!Say(unitmsg::stats(st))) return;
        Step(2);
        Expect(client.GetResetScrewFromUnit(), "screw reset not handed on");
        ExpectSame(DiffStats(client.GetTableData(), st));
        ExpectSent({}, "screw reset confirmed before the worker took it");
        client.ConsumeResetScrewFromUnit();
        Step(1);
        ExpectSent(Word(ZPC_CMD_POS_RESP), "screw reset confirmation");
        Expect(State() == ZPC_CLIENT_IDLE, "not idle after a screw reset");
    }
    void ResetPrg(bool checked) {
        if (!checked) {
            Step(3);
            return;
        }
        Expect(client.GetResetPrgFromUnit(), "program reset not handed on");
        Expect(State() == ZPC_CLIENT_WAITING_FOR_RESET_PRG_TO_COMPLETE, "program reset not awaited");
        Step(1);
        ExpectSent({}, "program reset confirmed before the worker took it");
        client.ConsumeResetPrgFromUnit();
        Step(1);
        ExpectSent(Word(ZPC_CMD_POS_RESP), "program reset confirmation");
        Expect(State() == ZPC_CLIENT_IDLE, "not idle after a program reset");
    }

    // A tightening as the unit sends it, message by message, each checked
    // against what the client hands on.
    void Tightening() {
        const bool checked = BeginChecked();
        unitmsg::AcqStart a;
        Values v(in.ConsumeIntegral<std::uint64_t>());
        a.max = v.u(4), a.min = v.u(4), a.target = v.u(4), a.tol = v.u(4);
        a.screws = static_cast<std::uint16_t>(v.u(2)), a.prgcurr = v.u(4), a.unit = v.u(4);
        a.peak_or_track = in.ConsumeIntegralInRange<std::uint16_t>(0, 2);
        a.ttm_onoff = in.ConsumeIntegralInRange<std::uint8_t>(0, 2);
        a.trg_delay = static_cast<std::uint16_t>(v.u(2));
        const bool said = checked && Say(unitmsg::acq_start(a));
        if (!said) Noise(unitmsg::acq_start(a));
        Step(1);
        if (said) {
            ExpectSent(Word(ZPC_CMD_POS_RESP), "acquisition start acknowledgement");
            Expect(State() == ZPC_CLIENT_ACQUIRING_DATA && client.NewTqLimitsToRead(), "acquisition not started");
            ExpectSame(DiffAcqStart(client.GetAcqStartData(), a));
            client.SetNewTqLimitsRead();
        }
        const std::uint32_t end = Samples(said);
        if (said && end == 0) return;
        if (end == ZPC_CMD_RESET_SCREW_REQTO_SW || end == ZPC_CMD_RESET_PRG_REQTO_SW) {
            if (end == ZPC_CMD_RESET_SCREW_REQTO_SW)
                ResetScrew(said);
            else
                ResetPrg(said);
            if (said) EndChecked();
            return;
        }
        const bool peak = a.ttm_onoff == 1;
        if (said && end == ZPC_END_DATA_ACQUIRING)
            Expect(State() == (peak ? ZPC_CLIENT_DOWNLOAD_TQ_MAX_AS_STR : ZPC_CLIENT_IDLE), "state after the end word");
        if (!peak && said) {
            EndChecked();
            return;
        }

        std::string text(20, '\0');
        for (auto& c : text) c = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
        const unitmsg::Stats st = StatsFrom(in);
        const bool with_info = in.ConsumeBool();
        const std::string descr = Text(in, 31), barcode = Text(in, 64);
        const std::uint16_t info_word = in.ConsumeBool() ? 32 : in.ConsumeIntegral<std::uint16_t>();
        if (!said || end != ZPC_END_DATA_ACQUIRING) {
            Noise(unitmsg::cat({unitmsg::tqmax_text(text), unitmsg::stats(st)}));
            if (with_info) Noise(unitmsg::result_info(descr, barcode, info_word));
            Step(in.ConsumeIntegralInRange<int>(1, 8));
            return;
        }
        if (!Say(unitmsg::tqmax_text(text))) return;
        Step(1);
        ExpectSent(Word(ZPC_CMD_POS_RESP), "peak text acknowledgement");
        Expect(client.NewTqMaxAsStr() && client.GetTqMaxAsStr() == PeakText(text), "peak text");
        Expect(State() == ZPC_CLIENT_DOWNLOAD_STATS, "statistics not awaited");
        client.SetTqMaxAsStrRead();
        if (!Say(unitmsg::stats(st))) return;
        Step(1);
        const bool info = InfoOn();
        if (info) {
            Expect(State() == ZPC_CLIENT_DOWNLOAD_RESULT_INFO && !client.NewTableData(), "result information not awaited");
            if (!Say(unitmsg::result_info(descr, barcode, info_word))) return;
            Step(1);
        }
        Expect(State() == ZPC_CLIENT_IDLE && client.NewTableData(), "result not handed on");
        ExpectSame(DiffStats(client.GetTableData(), st));
        if (info) ExpectSame(info_word == 32 ? DiffResultInfo(client.GetTableData(), descr, barcode)
                                             : DiffResultInfo(client.GetTableData(), "", ""));
        client.SetTableDataRead();
        EndChecked();
    }
};

}  // namespace

ClientRun RunClientProgram(const std::uint8_t* data, std::size_t size) {
    static NullBuffer null;
    std::streambuf* const old = std::cout.rdbuf(&null);
    Unit::DropPending();
    ClientRun run;
    {
        FuzzedDataProvider in(data, size);
        FakeClock clock;
        ZPC_ClientManage client("127.0.0.1", TheTcpPorts().port, clock);
        client.SetReceiveWait(0);
        Unit unit;
        Session s{in, clock, client, unit};
        for (int op = 0; op < MAX_OPS && in.remaining_bytes() > 0; ++op) {
            switch (in.ConsumeIntegralInRange<int>(0, 15)) {
            case 0: s.BringUp(); break;
            case 1: s.Step(in.ConsumeIntegralInRange<int>(1, 16)); break;
            case 2: s.Noise(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 128))); break;
            case 3: s.Noise(UnitMessage(in)); break;
            case 4: s.Download(); break;
            case 5: s.Upload(); break;
            case 6: s.Tightening(); break;
            case 7: Acknowledge(in, client); break;
            case 8: clock.advance_ms(in.ConsumeIntegralInRange<std::int64_t>(0, 12000)); break;
            case 9: client.RequestRtcSync(); break;
            case 10: (void)client.CloseConnection(); break;
            case 11: unit.Close(in.ConsumeBool()); break;
            case 12: client.SetCommand(ZPC_CMD_DOWNLOAD_REQ); break;
            case 13:
                if (++s.uploads <= MAX_TRANSFERS) UploadRecords(in, client);
                break;
            case 14: client.SetCommand(ZPC_CMD_START_CONNECTION); break;
            default: {
                const int ports[] = {TheTcpPorts().port, TheTcpPorts().refusing_port, 0, 70000};
                client.SetPort(ports[in.ConsumeIntegralInRange<int>(0, 3)]);
                const char* const addrs[] = {"127.0.0.1", "localhost", "", "127.0.0.1.1"};
                client.SetIpAddress(in.ConsumeBool() ? std::string(addrs[in.ConsumeIntegralInRange<int>(0, 3)])
                                                     : std::string("127.0.0.1\0x", 11));
                break;
            }
            }
            unit.Drain();
        }
        run.path = s.path;
        run.mismatch = s.mismatch;
    }
    std::cout.rdbuf(old);
    return run;
}
