#pragma once
// A scripted stand-in for the unit: listens on 127.0.0.1 on an ephemeral port
// and plays the unit's side of a conversation.
//
// Two ways to drive it, never both at once:
//  - a script: chain steps (accept, send, expect, close...) and start() it;
//    the steps run in order on the unit's own thread, every wait bounded, and
//    the first failing step ends the script (see failures());
//  - direct calls (*_now) from the test's own thread, for tests that step the
//    client by hand and need to place bytes between two particular steps.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    FakeUnit();   // listening once constructed
    ~FakeUnit();  // stops a running script (bounded), closes everything
    FakeUnit(const FakeUnit&) = delete;
    FakeUnit& operator=(const FakeUnit&) = delete;

    std::uint16_t port() const { return _port; }

    // ---- script steps (build before start(); each returns *this) ----
    FakeUnit& accept(int timeout_ms = DEFAULT_WAIT_MS);
    FakeUnit& send(Bytes bytes);
    // The bytes cut into pieces of the given sizes (the rest, if any, as a
    // last piece), with a real pause between pieces so they arrive apart.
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
    // Every byte read from the client so far, in order.
    Bytes received() const;
    // Step number the script is at (equals the step count once done).
    std::size_t step_index() const;

    // ---- direct use from the test's thread ----
    bool accept_now(int timeout_ms = DEFAULT_WAIT_MS);
    bool send_now(const Bytes& bytes);
    // Exactly n bytes, or no value when they do not all arrive in time.
    std::optional<Bytes> read_now(std::size_t n, int timeout_ms = DEFAULT_WAIT_MS);
    // The client's next command word, heartbeat requests answered on the way
    // as the unit does; 0xFFFF when none arrives in time.
    std::uint16_t next_word(int timeout_ms = DEFAULT_WAIT_MS);
    // Whatever arrives within timeout_ms (empty when nothing does).
    Bytes read_available_now(int timeout_ms);
    // True when the client has closed its side (read returns end of stream).
    bool peer_closed_now(int timeout_ms);
    void close_now();
    bool connected() const { return _conn >= 0; }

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

    void _run();
    bool _run_step(const Step& s, std::string& why);
    bool _read_exact(std::size_t n, int timeout_ms, Bytes& out, std::string& why);
    bool _write_all(const Bytes& bytes);
    void _fail(std::size_t idx, const std::string& why);

    int _listen = -1;
    int _conn = -1;
    std::uint16_t _port = 0;

    std::vector<Step> _steps;
    std::thread _thread;

    mutable std::mutex _mx;
    std::condition_variable _cv;
    bool _done = false;
    bool _stop = false;
    std::size_t _step_at = 0;
    std::vector<std::string> _failures;
    std::vector<std::string> _signals;
    Bytes _received;
};
