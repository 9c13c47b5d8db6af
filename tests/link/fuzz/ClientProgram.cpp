#include "tests/link/fuzz/ClientProgram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <iostream>
#include <string>
#include <vector>

#include "link/ZPC_ClientManage.h"
#include "records/Clock.h"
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
    }
    // Reads and drops what the client sent.
    void Drain() {
        std::uint8_t buf[4096];
        while (_fd >= 0 && ::recv(_fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
    void Send(const Bytes& b) {
        if (_fd < 0 || b.empty() || _sent + b.size() > MAX_UNIT_BYTES) return;
        _sent += b.size();
        (void)::send(_fd, b.data(), b.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    void Close(bool reset) {
        if (_fd < 0) return;
        if (reset)
            ResetClose(_fd);
        else
            ::shutdown(_fd, SHUT_WR);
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
    int _fd = -1;
    std::size_t _sent = 0;
};

std::string Text(FuzzedDataProvider& in, std::size_t max) { return in.ConsumeRandomLengthString(max); }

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

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One client, the unit's end and the program's input, with the steps that
// several operations share.
struct Session {
    FuzzedDataProvider& in;
    FakeClock& clock;
    ZPC_ClientManage& client;
    Unit& unit;
    std::uint64_t path = 1469598103934665603u;
    int downloads = 0;
    int uploads = 0;

    void Note(std::uint64_t v) { path = (path ^ v) * 1099511628211u; }
    // What the client sends is drained once per operation: it stays far
    // below the socket buffers, and a step then costs the client's own calls.
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            const ZPC_ManageState_e before = client.GetStateZPCClientManage();
            client.Manage();
            if (before == ZPC_CLIENT_INIT || before == ZPC_CLIENT_CONNECTION) unit.Accept();
            Note(static_cast<std::uint64_t>(client.GetStateZPCClientManage()) << 32 | client.GetRxBuffered() << 1 |
                 (client.GetConnectionError() ? 1 : 0));
        }
    }
    // Connect and take the intro, as a worker would on CONNECT.
    void BringUp() {
        client.SetCommand(ZPC_CMD_START_CONNECTION);
        Step(2);
        unitmsg::Intro intro;
        if (!in.ConsumeBool()) intro.fw = in.ConsumeRandomLengthString(12);
        unit.Send(unitmsg::intro(intro));
        Step(3);
    }
    // A whole download, perhaps with one program broken or missing. The
    // messages are built once: a fuzz run makes many downloads.
    void Download() {
        if (++downloads > MAX_TRANSFERS) return;
        static const Bytes whole = [] {
            Bytes all = unitmsg::settings();
            for (int i = 0; i < MACHINE_VALUES_PRGS_NUMBER; ++i) {
                unitmsg::Program p;
                p.index = static_cast<std::uint16_t>(i);
                const Bytes b = unitmsg::program(p);
                all.insert(all.end(), b.begin(), b.end());
            }
            return all;
        }();
        client.SetCommand(ZPC_CMD_DOWNLOAD_REQ);
        Step(1);
        const int spoiled = in.ConsumeIntegralInRange<int>(-1, 199);
        const bool drop = in.ConsumeBool();
        Bytes all = whole;
        if (spoiled >= 0) {
            const auto at = all.begin() + static_cast<std::ptrdiff_t>(ZPC_MSG_LEN_SETTINGS + ZPC_MSG_LEN_PROGRAM * spoiled);
            if (drop) {
                all.erase(at, at + static_cast<std::ptrdiff_t>(ZPC_MSG_LEN_PROGRAM));
            } else {
                const auto index = in.ConsumeIntegral<std::uint16_t>();
                at[2] = static_cast<std::uint8_t>(index & 0xFF);
                at[3] = static_cast<std::uint8_t>(index >> 8);
            }
        }
        unit.Send(all);
        Step(in.ConsumeIntegralInRange<int>(1, 210));
    }
    // An upload that the unit answers step by step, refusing at some point.
    void Upload() {
        if (++uploads > MAX_TRANSFERS) return;
        UploadRecords(in, client);
        const int refuse_at = in.ConsumeIntegralInRange<int>(0, 260);
        for (int i = 0; i < 205; ++i) {
            Step(1);
            if (client.GetStateZPCClientManage() != ZPC_CLIENT_WAIT_CONFIRM_UPLOAD) continue;
            unit.Send(i == refuse_at ? unitmsg::deny() : unitmsg::pos_resp());
        }
        Step(2);
    }
    // A tightening as the unit sends it, then the steps that take it.
    void Tightening() {
        unitmsg::AcqStart a;
        a.ttm_onoff = in.ConsumeIntegralInRange<std::uint8_t>(0, 2);
        a.peak_or_track = in.ConsumeIntegralInRange<std::uint16_t>(0, 2);
        Bytes all = unitmsg::acq_start(a);
        const auto add = [&all](const Bytes& b) { all.insert(all.end(), b.begin(), b.end()); };
        for (int i = 0, n = in.ConsumeIntegralInRange<int>(0, 40); i < n; ++i)
            add(unitmsg::torque(in.ConsumeIntegralInRange<std::int32_t>(-100000, 100000)));
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 1: add(unitmsg::reset_screw_word()); break;
        case 2: add(unitmsg::reset_prg_word()); break;
        default: add(unitmsg::end_word()); break;
        }
        add(unitmsg::tqmax_text(in.ConsumeRandomLengthString(20)));
        unitmsg::Stats st;
        st.ok = in.ConsumeIntegral<std::uint8_t>();
        st.cmk = in.ConsumeIntegral<std::int32_t>();
        add(unitmsg::stats(st));
        if (in.ConsumeBool()) add(unitmsg::result_info(in.ConsumeRandomLengthString(31), "SN"));
        unit.Send(all);
        Step(in.ConsumeIntegralInRange<int>(1, 60));
    }
};

}  // namespace

std::uint64_t RunClientProgram(const std::uint8_t* data, std::size_t size) {
    static NullBuffer null;
    std::streambuf* const old = std::cout.rdbuf(&null);
    Unit::DropPending();
    std::uint64_t path = 0;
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
            case 2: unit.Send(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 128))); break;
            case 3: unit.Send(UnitMessage(in)); break;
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
        path = s.path;
    }
    std::cout.rdbuf(old);
    return path;
}
