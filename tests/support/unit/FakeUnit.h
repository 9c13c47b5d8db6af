#pragma once
// A scripted stand-in for the unit: listens on 127.0.0.1 on an ephemeral port
// and plays the unit's side of a conversation.
//
//   FakeUnit unit;                        // answers heartbeats, as a unit does
//   unit.accept_now();
//   ASSERT_EQ(unit.next_word(), 20);      // the intro request
//   unit.send_now(unitmsg::intro());
//   ... the program runs for minutes; the link stays up ...
//
//   FakeUnit dead{FakeUnit::Heartbeats::silent};  // a unit that stops answering
//
// Like a real unit it keeps the link alive: while a client is connected, a
// thread of the unit's own reads everything the client sends and answers each
// heartbeat request at once, whether or not the test is reading, so no test
// races the client's heartbeat time-out however slow the machine. The test
// never sees an answered request; every other byte reaches it in order.
// To tell a heartbeat request from the same two bytes inside a longer
// message, the unit follows the client's side of the protocol: command
// words, the clock setting (word 70 and six bytes) and an upload's data
// (after word 22, until all of it has come or the unit denies the upload).
//
// Two ways to drive it, never both at once:
//  - a script: chain steps (accept, send, expect, close...) and start() it;
//    the steps run in order on the unit's own thread, every wait bounded, and
//    the first failing step ends the script (see failures());
//  - direct calls (*_now) from the test's own thread, for tests that step the
//    client by hand and need to place bytes between two particular steps.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FakeUnit {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr int DEFAULT_WAIT_MS = 5000;

    enum class Heartbeats {
        // As a real unit: each request answered at once and kept from the test.
        answered,
        // None answered by the unit: each request reaches the test like any
        // other word. For a test that plays every word of the unit itself (a
        // client stepped by hand on a fake clock), that sends no protocol at
        // all, or whose unit must fall silent so that the client drops it.
        silent,
    };

    explicit FakeUnit(Heartbeats heartbeats = Heartbeats::answered);  // listening once constructed
    ~FakeUnit();  // stops a running script (bounded), closes everything
    FakeUnit(const FakeUnit&) = delete;
    FakeUnit& operator=(const FakeUnit&) = delete;

    std::uint16_t port() const { return _port; }

    // ---- script steps (build before start(); each returns *this) ----
    FakeUnit& accept(int timeout_ms = DEFAULT_WAIT_MS);
    FakeUnit& send(Bytes bytes);
    // The bytes cut into pieces of the given sizes (the rest, if any, as a
    // last piece), with a real pause between pieces so they arrive apart. A
    // heartbeat answer never comes between two pieces.
    FakeUnit& send_pieces(Bytes bytes, std::vector<std::size_t> sizes, int pause_ms = 30);
    // Reads exactly bytes.size() bytes and fails the script when they differ.
    FakeUnit& expect(Bytes bytes, int timeout_ms = DEFAULT_WAIT_MS);
    // Reads exactly n bytes whatever they are (see received()).
    FakeUnit& expect_any(std::size_t n, int timeout_ms = DEFAULT_WAIT_MS);
    // Fails the script when any byte arrives within ms.
    FakeUnit& expect_silence(int ms);
    // Waits until the test calls signal(name).
    FakeUnit& wait_signal(std::string name, int timeout_ms = DEFAULT_WAIT_MS);
    // Runs fn on the unit's thread (fn must be safe to run there).
    FakeUnit& call(std::function<void()> fn);
    FakeUnit& pause(int ms);
    // Closes the connection (the listening socket stays open).
    FakeUnit& close();

    void start();
    // True once every step has run or one has failed; false on time-out.
    bool wait_done(int timeout_ms = 3 * DEFAULT_WAIT_MS);
    bool done() const;
    void signal(const std::string& name);
    // One text per failed step (the script ends at the first); empty when all passed.
    std::vector<std::string> failures() const;
    // Every byte that the client sent and that reached the test so far, in
    // order (answered heartbeat requests are the unit's own business).
    Bytes received() const;
    // Step number the script is at (equals the step count once done).
    std::size_t step_index() const;

    // ---- direct use from the test's thread ----
    bool accept_now(int timeout_ms = DEFAULT_WAIT_MS);
    bool send_now(const Bytes& bytes);
    // Exactly n bytes, or no value when they do not all arrive in time.
    std::optional<Bytes> read_now(std::size_t n, int timeout_ms = DEFAULT_WAIT_MS);
    // The client's next command word; 0xFFFF when none arrives in time.
    std::uint16_t next_word(int timeout_ms = DEFAULT_WAIT_MS);
    // Whatever arrives within timeout_ms (empty when nothing does).
    Bytes read_available_now(int timeout_ms);
    // True when the client has closed its side (read returns end of stream);
    // whatever it sent before is taken on the way.
    bool peer_closed_now(int timeout_ms);
    void close_now();
    bool connected() const { return _conn >= 0; }
    // A tightening sent in parts, from its acquisition start to its result
    // or a reset word: in between, the unit keeps its heartbeat answers,
    // which would otherwise fall among the tightening's words, and sends them
    // when it ends (the client forgives a request that a tightening's start
    // overtook). A new connection ends it too.
    void tightening_begins();
    void tightening_ends();
    // Heartbeat requests the unit has answered on this connection.
    int heartbeats_answered() const;

    static std::string hex(const Bytes& bytes);

private:
    enum class Kind { Accept, Send, SendPieces, Expect, ExpectAny, ExpectSilence, WaitSignal, Call, Pause, Close };
    struct Step {
        Kind kind;
        Bytes bytes;
        std::vector<std::size_t> sizes;
        std::size_t count = 0;
        int ms = 0;
        std::string name;
        std::function<void()> fn;
    };

    // Where the unit is in the client's byte stream.
    struct ClientStream {
        enum class Part { words, message_rest };
        Part part = Part::words;
        std::size_t rest = 0;                   // bytes of the current message still to come
        bool upload = false;                    // the rest is an upload's data
        std::optional<std::uint8_t> word_start;  // the first byte of a command word
    };

    void _run();
    bool _run_step(const Step& s, std::string& why);
    bool _read_exact(std::size_t n, int timeout_ms, Bytes& out, std::string& why);
    bool _write_all(const Bytes& bytes);
    bool _write_locked(const Bytes& bytes);
    void _fail(std::size_t idx, const std::string& why);

    void _start_reader();
    void _stop_reader();
    void _read_client();
    // Sends `n` heartbeat answers; kept while a tightening is open.
    void _answer(int n);
    // Takes the client's bytes into the inbox; the heartbeat requests among
    // them are counted in `requests` instead. Under _mx.
    void _take_from_client(const std::uint8_t* bytes, std::size_t n, int& requests);
    void _to_inbox(std::uint8_t b);
    // Up to n bytes of the inbox, once it holds `want` of them or the
    // client has closed, by the deadline. Under _mx (lk).
    Bytes _take_inbox(std::unique_lock<std::mutex>& lk, std::size_t want, std::size_t n,
                      std::chrono::steady_clock::time_point deadline);

    const Heartbeats _heartbeats;
    int _listen = -1;
    int _conn = -1;
    int _wake = -1;  // an eventfd: tells the reader to stop
    std::uint16_t _port = 0;

    std::vector<Step> _steps;
    std::thread _thread;
    std::thread _reader;

    // Socket writes, so that an answer never lands inside a message.
    std::mutex _wmx;

    mutable std::mutex _mx;
    std::condition_variable _cv;
    bool _done = false;
    bool _stop = false;
    std::size_t _step_at = 0;
    std::vector<std::string> _failures;
    std::vector<std::string> _signals;
    Bytes _received;
    // The client's bytes not yet taken by the test; bounded, so a client that
    // is never read backs up in TCP as it would against a unit.
    std::deque<std::uint8_t> _inbox;
    bool _peer_closed = false;
    bool _reader_stop = false;
    ClientStream _stream;
    bool _in_tightening = false;
    int _kept = 0;
    int _answered = 0;
};
