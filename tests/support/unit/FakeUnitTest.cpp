// The fake unit keeps the link alive as a unit does: it answers every
// heartbeat request of the client at once, while the test reads nothing, and
// hands the test every other byte in order. The client here is a plain
// socket on 127.0.0.1, so that each byte is the test's own choice.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

namespace {

using Bytes = FakeUnit::Bytes;
using unitmsg::cat;
using unitmsg::u16;
constexpr int WAIT_MS = 5000;

// The program's end of the link, byte by byte.
class Client {
public:
    explicit Client(std::uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _ok = _fd >= 0 && ::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() {
        if (_fd >= 0) ::close(_fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool ok() const { return _ok; }
    bool send(const Bytes& b) { return ::send(_fd, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
    void close() {
        ::close(_fd);
        _fd = -1;
    }
    // Up to n bytes, or fewer when the unit closes or the wait ends first.
    Bytes read(std::size_t n, int timeout_ms = WAIT_MS) {
        Bytes out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buf[4096];
            const ssize_t got = ::recv(_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

private:
    int _fd = -1;
    bool _ok = false;
};

Bytes answers(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = cat({out, unitmsg::heartbeat_resp()});
    return out;
}

// One act of a row: the client sends `bytes` and then reads `answered`
// heartbeat answers (the test meanwhile reads nothing); or the test reads
// `reads` bytes, and the unit sends `bytes` in answer.
struct Act {
    enum Who { client, unit } who;
    Bytes bytes;
    int answered = 0;
    std::size_t reads = 0;
};

// Upload data in which "1C 00" stands at every even and every odd offset.
Bytes upload_data() {
    Bytes out(29 + 200 * 86);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (i % 3 == 2) ? 0x00 : 0x1C;
    return out;
}

TEST(FakeUnit, AnswersEveryHeartbeatRequestAtOnceAndHandsOnEveryOtherByteInOrder) {
    const Bytes hb = u16(28);
    const Bytes end = u16(71);  // the last word of every row, after every request
    struct Row {
        const char* name;
        FakeUnit::Heartbeats heartbeats;
        std::vector<Act> acts;
        Bytes to_test;  // what the test reads, in order
    };
    const Bytes clock = {0x46, 0x00, 0x1A, 0x0C, 0x12, 0x09, 0x1C, 0x00};  // minute 28, second 0
    const std::vector<Row> rows = {
        {"requests between words, one by one and several in one send",
         FakeUnit::Heartbeats::answered,
         {{Act::client, cat({u16(20), hb}), 1}, {Act::client, cat({hb, u16(25), hb, hb}), 3}, {Act::client, end}},
         cat({u16(20), u16(25), end})},
        {"a request cut between two sends",
         FakeUnit::Heartbeats::answered,
         {{Act::client, {0x1C}}, {Act::client, {0x00}, 1}, {Act::client, end}},
         end},
        {"the clock setting, whose minute and second read as a request",
         FakeUnit::Heartbeats::answered,
         {{Act::client, cat({clock, hb}), 1}, {Act::client, end}},
         cat({clock, end})},
        {"an upload's data, then a request once it is all there",
         FakeUnit::Heartbeats::answered,
         {{Act::client, u16(22)}, {Act::unit, unitmsg::pos_resp(), 0, 2}, {Act::client, cat({upload_data(), hb}), 1},
          {Act::client, end}},
         cat({u16(22), upload_data(), end})},
        {"an upload denied at once, then a request",
         FakeUnit::Heartbeats::answered,
         {{Act::client, u16(22)}, {Act::unit, unitmsg::deny(), 0, 2}, {Act::client, hb, 1}, {Act::client, end}},
         cat({u16(22), end})},
        {"an upload denied after its settings, then a request",
         FakeUnit::Heartbeats::answered,
         {{Act::client, u16(22)},
          {Act::unit, unitmsg::pos_resp(), 0, 2},
          {Act::client, Bytes(29, 0x1C)},
          {Act::unit, unitmsg::deny(), 0, 29},
          {Act::client, hb, 1},
          {Act::client, end}},
         cat({u16(22), Bytes(29, 0x1C), end})},
        {"a silent unit: requests reach the test as words",
         FakeUnit::Heartbeats::silent,
         {{Act::client, cat({u16(20), hb})}, {Act::client, cat({hb, end})}},
         cat({u16(20), hb, hb, end})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeUnit unit(row.heartbeats);
        Client client(unit.port());
        ASSERT_TRUE(client.ok());
        ASSERT_TRUE(unit.accept_now(WAIT_MS));
        Bytes taken;
        int expected_answers = 0;
        for (const Act& act : row.acts) {
            if (act.who == Act::unit) {
                const auto got = unit.read_now(act.reads, WAIT_MS);
                ASSERT_TRUE(got.has_value());
                taken = cat({taken, *got});
                ASSERT_TRUE(unit.send_now(act.bytes));
                EXPECT_EQ(FakeUnit::hex(client.read(act.bytes.size())), FakeUnit::hex(act.bytes));
                continue;
            }
            ASSERT_TRUE(client.send(act.bytes));
            expected_answers += act.answered;
            EXPECT_EQ(FakeUnit::hex(client.read(2 * static_cast<std::size_t>(act.answered))),
                      FakeUnit::hex(answers(act.answered)))
                << "answered while the test reads nothing";
        }
        const auto rest = unit.read_now(row.to_test.size() - taken.size(), WAIT_MS);
        ASSERT_TRUE(rest.has_value()) << "the test got " << FakeUnit::hex(cat({taken, unit.received()}));
        EXPECT_EQ(FakeUnit::hex(cat({taken, *rest})), FakeUnit::hex(row.to_test));
        EXPECT_EQ(FakeUnit::hex(unit.received()), FakeUnit::hex(row.to_test));
        // Nothing more once the unit has closed: no answer to anything else.
        unit.close_now();
        EXPECT_EQ(unit.heartbeats_answered(), expected_answers);
        EXPECT_EQ(FakeUnit::hex(client.read(2)), "");
    }
}

// A request that a tightening's start overtook is answered once the
// tightening has ended, never among its words.
TEST(FakeUnit, KeepsItsAnswersWhileATighteningItSendsInPartsIsOpen) {
    FakeUnit unit;
    Client client(unit.port());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(unit.accept_now(WAIT_MS));
    const Bytes start = unitmsg::acq_start();
    const Bytes rest = cat({unitmsg::torque(1000), unitmsg::reset_prg_word()});
    unit.tightening_begins();
    ASSERT_TRUE(unit.send_now(start));
    ASSERT_TRUE(client.send(cat({u16(28), u16(71)})));
    EXPECT_EQ(unit.next_word(WAIT_MS), 71);
    // A word sent after that one reaches the test only once the unit has
    // dealt with the request before it.
    ASSERT_TRUE(client.send(u16(25)));
    EXPECT_EQ(unit.next_word(WAIT_MS), 25);
    ASSERT_TRUE(unit.send_now(rest));
    unit.tightening_ends();
    EXPECT_EQ(FakeUnit::hex(client.read(start.size() + rest.size() + 2)),
              FakeUnit::hex(cat({start, rest, unitmsg::heartbeat_resp()})));
    EXPECT_EQ(unit.heartbeats_answered(), 1);
}

// A word the client's close cuts in half still reaches the test, and the
// test learns of the close.
TEST(FakeUnit, AWordCutByTheClientsCloseReachesTheTest) {
    FakeUnit unit;
    Client client(unit.port());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(unit.accept_now(WAIT_MS));
    ASSERT_TRUE(client.send({0x14, 0x00, 0x1C}));
    client.close();
    EXPECT_EQ(unit.next_word(WAIT_MS), 20);
    EXPECT_EQ(unit.read_now(2, WAIT_MS), std::nullopt);
    EXPECT_TRUE(unit.peer_closed_now(WAIT_MS));
    EXPECT_EQ(FakeUnit::hex(unit.received()), "14 00 1C");
}

}  // namespace
