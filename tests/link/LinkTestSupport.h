#pragma once
// Shared pieces of the link tests: console capture, and a client wired to a
// fake unit and a fake clock, brought up to the idle state.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "link/ZPC_ClientManage.h"
#include "records/Clock.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

using Bytes = std::vector<std::uint8_t>;

// Collects what the code under test prints on standard output.
class CaptureStdout {
public:
    CaptureStdout() : _old(std::cout.rdbuf(_buf.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(_old); }
    std::string text() const { return _buf.str(); }
    void clear() { _buf.str(""); }
    int count(const std::string& needle) const {
        int n = 0;
        const std::string s = _buf.str();
        for (auto at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
        return n;
    }

private:
    std::ostringstream _buf;
    std::streambuf* _old;
};

struct LinkRig {
    FakeClock clock;
    // The test plays every word of the unit, heartbeat answers included.
    FakeUnit unit{FakeUnit::Heartbeats::silent};
    ZPC_ClientManage client{"127.0.0.1", unit.port(), clock};

    ZPC_ManageState_e state() const { return client.GetStateZPCClientManage(); }

    bool step_until(const std::function<bool()>& done, int max_steps = 100) {
        for (int i = 0; i < max_steps; ++i) {
            if (done()) return true;
            client.Manage();
        }
        return done();
    }
    bool step_until_state(ZPC_ManageState_e s, int max_steps = 100) {
        return step_until([&] { return state() == s; }, max_steps);
    }
    // Exactly these bytes from the client, nothing before them.
    void expect_from_client(const Bytes& want) {
        auto got = unit.read_now(want.size(), 2000);
        ASSERT_TRUE(got.has_value()) << "client sent nothing, wanted " << FakeUnit::hex(want);
        EXPECT_EQ(FakeUnit::hex(*got), FakeUnit::hex(want));
    }
    void expect_client_silent() {
        Bytes got = unit.read_available_now(30);
        EXPECT_TRUE(got.empty()) << "client sent " << FakeUnit::hex(got);
    }

    // Connect, then the intro request: the client then awaits the intro answer.
    void connect_and_request_intro() {
        client.SetCommand(ZPC_CMD_START_CONNECTION);
        client.Manage();
        ASSERT_EQ(state(), ZPC_CLIENT_INTRO_REQ);
        ASSERT_TRUE(unit.accept_now());
        client.Manage();
        expect_from_client({0x14, 0x00});
    }
    // A transfer command taken by an idle client: its request word goes out.
    void command(ZPC_Command_e cmd) {
        client.SetCommand(cmd);
        client.Manage();
        expect_from_client({static_cast<std::uint8_t>(cmd), 0x00});
    }

    // Connect, intro, and (unless told otherwise) the first idle step, which
    // asks for result information. Leaves the client idle.
    void bring_up(const unitmsg::Intro& intro = {}, bool first_idle_step = true) {
        connect_and_request_intro();
        ASSERT_TRUE(unit.send_now(unitmsg::intro(intro)));
        ASSERT_TRUE(step_until_state(ZPC_CLIENT_IDLE));
        ASSERT_TRUE(client.GetConnectState());
        if (!first_idle_step) return;
        client.Manage();
        expect_from_client({0x47, 0x00});
    }
};
