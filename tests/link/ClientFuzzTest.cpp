// Long random and mutated byte streams from the unit: the client may refuse,
// drop or fail the link, but never crash or read outside its buffers (the
// sanitizer build is what makes this test bite).
#include <random>

#include "tests/link/LinkTestSupport.h"

using namespace unitmsg;

namespace {

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// A plausible piece of what the unit sends, with random field values.
Bytes RandomMessage(std::mt19937& rng) {
    // u(hi) draws from 0 to hi inclusive, so u(2) gives 0, 1 or 2. hi must stay below the 32-bit
    // maximum: there hi + 1 would wrap to 0 and the remainder would divide by zero.
    auto u = [&](std::uint32_t hi) { return static_cast<std::uint32_t>(rng() % (hi + 1)); };
    switch (rng() % 16) {
    case 0: {
        AcqStart a;
        a.ttm_onoff = static_cast<std::uint8_t>(u(2));
        a.trg_delay = static_cast<std::uint16_t>(u(65535));
        return acq_start(a);
    }
    case 1: {
        Bytes words;
        // Between 0 and 40 torque words; with 0 the piece is empty, which Mutate and the stream
        // loop both accept.
        for (std::uint32_t i = 0, n = u(40); i < n; ++i) {
            Bytes w = torque(static_cast<std::int32_t>(rng()));
            words.insert(words.end(), w.begin(), w.end());
        }
        return words;
    }
    case 2: return end_word();
    case 3: return tqmax_text(std::string(reinterpret_cast<const char*>(RandomBytes(rng, 20).data()), 20));
    case 4: {
        Stats s;
        s.cmk = static_cast<std::int32_t>(rng());
        s.prgcurr = static_cast<std::uint32_t>(rng());
        return stats(s);
    }
    case 5: return result_info("D", "B", rng() % 2 ? 32 : static_cast<std::uint16_t>(rng()));
    case 6: return rng() % 2 ? reset_screw_word() : reset_prg_word();
    case 7: return heartbeat_resp();
    case 8: return result_info_on();
    case 9: return rng() % 2 ? pos_resp() : deny();
    case 10: {
        Settings s;
        s.prgcurr = static_cast<std::uint32_t>(rng());
        return settings(s);
    }
    case 11: {
        Program p;
        // Two draws in three give an index from 0 to 199; the third keeps any 16-bit value, mostly
        // one out of the client's range.
        p.index = static_cast<std::uint16_t>(rng() % 3 == 0 ? rng() : u(199));
        return program(p);
    }
    case 12: return intro();
    case 13: return u16(static_cast<std::uint16_t>(0xFFFA + u(1)));
    // Draws 14 and 15 both land here, so about one piece in eight is plain noise of 0 to 64 bytes.
    default: return RandomBytes(rng, u(64));
    }
}

// Makes up to three edits: overwrite a byte, cut the tail or insert a byte. A cut can leave
// nothing, since the new size may be 0, so emptiness is tested before each edit; otherwise the
// next remainder would divide by zero.
Bytes Mutate(std::mt19937& rng, Bytes b) {
    for (std::uint32_t i = 0, n = rng() % 4; i < n && !b.empty(); ++i) {
        switch (rng() % 3) {
        case 0: b[rng() % b.size()] = static_cast<std::uint8_t>(rng()); break;
        case 1: b.resize(rng() % b.size()); break;
        default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(rng() % b.size()), static_cast<std::uint8_t>(rng()));
        }
    }
    return b;
}

}  // namespace

TEST(ClientFuzz, RandomAndMutatedStreamsNeverBreakTheClient) {
    constexpr int kSeeds = 24;
    constexpr std::size_t kStreamBytes = 24 * 1024;
    constexpr int kMaxSteps = 3000;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        LinkRig r;
        r.bring_up();
        // Seeds 4, 8 and so on up to 24 send only noise; the other 18 send mutated messages. A
        // failing seed can be run again alone, as it fixes the stream and the draws.
        const bool pure_noise = seed % 4 == 0;
        Bytes stream;
        while (stream.size() < kStreamBytes) {
            Bytes piece = pure_noise ? RandomBytes(rng, 256) : Mutate(rng, RandomMessage(rng));
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        std::vector<std::size_t> cuts;
        for (int i = 0; i < 8; ++i) cuts.push_back(1 + rng() % 4096);
        r.unit.send_pieces(stream, cuts, 2).close().start();

        CaptureStdout out;
        int steps = 0;
        for (; steps < kMaxSteps && !r.client.GetConnectionError(); ++steps) {
            r.client.Manage();
            switch (rng() % 64) {
            case 0: r.client.SetCommand(ZPC_CMD_DOWNLOAD_REQ); break;
            case 1: r.client.SetCommand(ZPC_CMD_UPLOAD_REQ); break;
            case 2: r.client.RequestRtcSync(); break;
            case 3:
                // The nested draw makes a close come about once in 2048 steps, so it does not cut
                // every run short.
                if (rng() % 32 == 0) r.client.CloseConnection();
                break;
            case 4: r.clock.advance_ms(static_cast<std::int64_t>(rng() % 3000)); break;
            default: break;
            }
            // Left to chance, so that the client also runs steps with a reset not yet consumed.
            if (rng() % 4 == 0) {
                r.client.ConsumeResetPrgFromUnit();
                r.client.ConsumeResetScrewFromUnit();
            }
            r.client.SetNewTqLimitsRead();
            r.client.SetTableDataRead();
            r.client.SetTqMaxAsStrRead();
            r.client.SetNewDataRead();
            const int prg = r.client.GetPrgIdx();
            // 200 is allowed as well as the indexes 0 to 199: a finished upload leaves the
            // progress there.
            ASSERT_TRUE(prg >= 0 && prg <= 200) << "seed " << seed << " step " << steps;
            if (const auto& s = r.client.GetTorqueTimeValueTuple()) {
                // The upper bound is 2^31, the magnitude of the most negative 32-bit torque value,
                // one more than the largest positive one.
                ASSERT_TRUE(s->first >= 0 && s->first <= 2147483648LL) << "seed " << seed;
            }
            const int st = r.state();
            ASSERT_TRUE(st >= 0 && st <= 15) << "seed " << seed;
            if (rng() % 256 == 0) out.clear();
            // The loop condition looks only at the error flag, so a disconnect without an error
            // needs its own way out.
            if (r.state() == ZPC_CLIENT_CONNECTION && !r.client.GetConnectState()) break;  // a completed disconnect
        }
        EXPECT_TRUE(r.unit.wait_done()) << "seed " << seed;
    }
}
