#pragma once
// The unit's side of the whole program's tests: the fake unit answering a
// connection, and a unit's whole configuration as it sends it for a download
// with the parts that an upload of the same configuration must send back.
//
//   fake.accept_now(wait_ms);
//   unit_answers_intro(fake, "0H.00.21", wait_ms);    // the worker then reports CONNECTED
//   UnitConfiguration unit = unit_configuration();
//   fake.send_now(unit.stream);                       // settings, then programs 1..200
//   fake.read_now(29) == unit.settings_part;          // what an upload sends first
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/CommonVars.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

namespace apptest {

// On a connection the unit has accepted: it answers the client's intro request
// with `fw` (model "TD-E2E") and takes its request for result information.
inline void unit_answers_intro(FakeUnit& unit, const std::string& fw, int wait_ms) {
    ASSERT_EQ(unit.next_word(wait_ms), 20);
    unitmsg::Intro intro;
    intro.fw = fw;
    intro.model = "TD-E2E";
    ASSERT_TRUE(unit.send_now(unitmsg::intro(intro)));
    ASSERT_EQ(unit.next_word(wait_ms), 71) << "result information asked for";
}

struct UnitConfiguration {
    unitmsg::Bytes stream;                 // the download: settings message, then every program message
    unitmsg::Bytes settings_part;          // the settings upload (29 bytes)
    std::vector<unitmsg::Bytes> programs;  // each program's upload (86 bytes), program 1 first
    // The first `count` programs' messages of the stream, and the rest.
    unitmsg::Bytes head(int count) const {
        return {stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(SETTINGS_LEN + count * PROGRAM_LEN)};
    }
    unitmsg::Bytes tail(int from) const {
        return {stream.begin() + static_cast<std::ptrdiff_t>(SETTINGS_LEN + from * PROGRAM_LEN), stream.end()};
    }
    static constexpr std::size_t SETTINGS_LEN = 32;
    static constexpr std::size_t PROGRAM_LEN = 89;
};

// Current program 5; program n is named "PRGn" and has a target of its own.
inline UnitConfiguration unit_configuration() {
    UnitConfiguration u;
    unitmsg::Settings st;
    st.language = 1;
    st.resettype = 2;
    st.barcode_mode = 1;
    st.passcode = 1234;
    st.passcode_on = true;
    st.prgcurr = 5;
    st.blockonusb = true;
    u.stream = unitmsg::settings(st);
    u.settings_part.assign(u.stream.begin() + 2, u.stream.begin() + 31);
    for (int i = 0; i < PRGS_NUM; ++i) {
        unitmsg::Program p;
        p.index = static_cast<std::uint16_t>(i);
        p.descr = "PRG" + std::to_string(i + 1);
        p.tqtarg = 200000 + static_cast<std::uint32_t>(i) * 10000;
        p.screws = static_cast<std::uint16_t>(1 + i % 20);
        const unitmsg::Bytes b = unitmsg::program(p);
        u.programs.emplace_back(b.begin() + 2, b.begin() + 88);
        u.stream.insert(u.stream.end(), b.begin(), b.end());
    }
    return u;
}

}  // namespace apptest
