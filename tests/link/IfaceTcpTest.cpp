/*
 * Runs Iface_Tcp over real loopback sockets, mostly against a FakeUnit, and checks three results
 * together: the connected flag, the error flag and the text printed. An error stays latched until
 * ResetConnectionError, so the tests repeat calls after a failure to show that no second line
 * appears. CaptureStdout swaps the buffer of std::cout while it lives, so it has to be constructed
 * before the call whose output is counted.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/Iface_Tcp.h"
#include "tests/link/LinkTestSupport.h"

namespace {

// A loopback port on which nothing listens.
int DeadPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port is 0 and bind lets the kernel pick a free port; getsockname
    // then reads back which one. Closing the socket without ever listening leaves a port that
    // refuses connections.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A transport connected to a fake unit that has accepted it.
struct Connected {
    // Bytes only, no protocol: the unit answers nothing of its own.
    FakeUnit unit{FakeUnit::Heartbeats::silent};
    // Declared after unit, so it is destroyed first, while the unit still exists.
    Iface_Tcp t;
    Connected() {
        // Connect can succeed before accept_now runs, because the kernel completes the TCP
        // handshake for a listening socket on its own.
        t.Connect("127.0.0.1", unit.port());
        EXPECT_TRUE(t.GetConnected());
        EXPECT_TRUE(unit.accept_now());
    }
};

}  // namespace

TEST(IfaceTcp, NeverConnectedReadsEmptyAtOnce) {
    CaptureStdout out;
    Iface_Tcp t;
    EXPECT_TRUE(t.ReadAvailable(4096, 0.02).empty());
    EXPECT_FALSE(t.GetConnectionError());
    EXPECT_FALSE(t.GetConnected());
    EXPECT_EQ(out.text(), "");
}

TEST(IfaceTcp, ConnectFailuresPrintOneLineAndLatch) {
    struct Row {
        const char* name;
        std::string addr;
        int port;
    };
    FakeUnit listening;
    // The last row passes the length 14 (9 address characters, the NUL, 4 of junk), since a plain
    // C string would end at the NUL and become a valid address.
    const Row rows[] = {
        {"nothing listening", "127.0.0.1", DeadPort()},
        {"host name, no lookup", "localhost", 9760},
        {"not dotted IPv4", "127.0.0.1.5", 9760},
        {"empty", "", 9760},
        {"IPv6", "::1", 9760},
        {"port out of range", "127.0.0.1", 70000},
        // Something listens there: only the text after the NUL can refuse it.
        {"NUL inside the address", std::string("127.0.0.1\0junk", 14), listening.port()},
    };
    for (const auto& r : rows) {
        CaptureStdout out;
        Iface_Tcp t;
        t.Connect(r.addr, r.port);
        EXPECT_TRUE(t.GetConnectionError()) << r.name;
        EXPECT_FALSE(t.GetConnected()) << r.name;
        EXPECT_EQ(out.count("Iface_Tcp Ex: Iface_Tcp Connect Failed! "), 1) << r.name << ": " << out.text();
        EXPECT_EQ(out.count("\n"), 1) << r.name;
        // Latched: a second attempt does nothing until the latch is cleared.
        t.Connect(r.addr, r.port);
        EXPECT_EQ(out.count("\n"), 1) << r.name;
    }
}

TEST(IfaceTcp, ReadsSendsAndSeesTheUnitClose) {
    Connected c;
    FakeUnit& unit = c.unit;
    Iface_Tcp& t = c.t;

    CaptureStdout out;
    EXPECT_TRUE(t.ReadAvailable(4096, 0.02).empty()) << "a silent unit is no error";
    EXPECT_FALSE(t.GetConnectionError());

    t.SendList({0x14, 0x00, 0xFF});
    EXPECT_EQ(unit.read_now(3), (Bytes{0x14, 0x00, 0xFF}));

    unit.send_now({1, 2, 3, 4, 5});
    Bytes got;
    // TCP keeps no message boundaries, so the five bytes may arrive in any split. With 3 per read
    // at least two reads are needed, and the cap of 50 ends the loop if bytes go missing.
    for (int i = 0; i < 50 && got.size() < 5; ++i) {
        Bytes part = t.ReadAvailable(3, 0.02);  // at most MaxLength per read
        EXPECT_LE(part.size(), 3u);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, (Bytes{1, 2, 3, 4, 5}));

    unit.close_now();
    // The close reaches this side with some delay, so reads repeat until one notices it; each must
    // still return empty.
    for (int i = 0; i < 50 && !t.GetConnectionError(); ++i) EXPECT_TRUE(t.ReadAvailable(4096, 0.02).empty());
    EXPECT_TRUE(t.GetConnectionError());
    EXPECT_FALSE(t.GetConnected());
    // Compares everything captured since the start of the exchange, so the silent read, the send
    // and the data reads must have printed nothing.
    EXPECT_EQ(out.text(), "Iface_Tcp Ex: connection closed by the unit\n");
    EXPECT_TRUE(t.ReadAvailable(4096, 0.02).empty());
    EXPECT_EQ(out.count("\n"), 1) << "later reads add no line";

    t.ResetConnectionError();
    EXPECT_FALSE(t.GetConnectionError());
}

TEST(IfaceTcp, DisconnectThenSendFails) {
    Connected c;
    FakeUnit& unit = c.unit;
    Iface_Tcp& t = c.t;
    EXPECT_TRUE(t.Disconnect());
    EXPECT_FALSE(t.GetConnected());
    // With the link already down, a second call reports false.
    EXPECT_FALSE(t.Disconnect());
    EXPECT_TRUE(unit.peer_closed_now(2000));

    CaptureStdout out;
    t.SendList({0x1C, 0x00});
    EXPECT_TRUE(t.GetConnectionError());
    EXPECT_EQ(out.count("Iface_Tcp Ex: "), 1);
}

TEST(IfaceTcp, SendThatCannotFinishInTimeIsALatchedFailure) {
    Connected c;  // the unit never reads
    Iface_Tcp& t = c.t;
    CaptureStdout out;
    // 32u << 20 is 33,554,432 bytes, meant to exceed what the socket buffers on both ends take in,
    // so the send stalls.
    t.SendList(Bytes(32u << 20, 0xAA));
    EXPECT_TRUE(t.GetConnectionError());
    EXPECT_FALSE(t.GetConnected());
    EXPECT_EQ(out.count("Iface_Tcp Ex: send timed out"), 1) << out.text();
}

TEST(IfaceTcp, RaiseErrorClosesSilently) {
    Connected c;
    FakeUnit& unit = c.unit;
    Iface_Tcp& t = c.t;
    CaptureStdout out;
    t.RaiseError();
    EXPECT_TRUE(t.GetConnectionError());
    EXPECT_FALSE(t.GetConnected());
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(unit.peer_closed_now(2000));
}
