// The whole program against the fake unit on 127.0.0.1: the real worker
// thread, the real connection dialog, the operator's menu clicks, and the
// dialog double for the boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Application.h"
#include "tests/app/GuiRig.h"
#include "tests/app/UnitSide.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

using namespace apptest;

namespace {

constexpr int WAIT_MS = 5000;

struct Program {
    LmxApp& app;
    RecordingDialogs& dialogs;

    bool shows(const std::string& box) {
        return tk::test::pump_until(
            [&] {
                const auto b = boxes(dialogs);
                return std::find(b.begin(), b.end(), box) != b.end();
            },
            std::chrono::milliseconds(WAIT_MS));
    }
    void connect_to(const std::string& address) { connect_through_dialog(*app.gui_obj, address); }
    // The unit takes the connection and answers the intro; the worker accepts it.
    void unit_answers(FakeUnit& unit) {
        ASSERT_TRUE(unit.accept_now(WAIT_MS));
        unit_answers_intro(unit, "0H.00.21", WAIT_MS);
    }
};

TEST(EndToEnd, DownloadUploadReconnectAndLinkLoss) {
    FakeUnit unit;
    RecordingDialogs dialogs;
    LmxApp app(
        {.gui = {.dialogs = &dialogs, .exit_process = [](int) {}, .sleep = [](double) {}}, .unit_port = unit.port()});
    app.run();
    Program prog{app, dialogs};
    const std::string connected_box =
        "Connected|Connected to 127.0.0.1 !\n\nDownload the settings and programs from the unit?";

    // Connect; the offered download fills the forms.
    dialogs.answers = {ANSWER_YES};
    prog.connect_to("127.0.0.1");
    prog.unit_answers(unit);
    ASSERT_TRUE(prog.shows(connected_box));
    ASSERT_EQ(unit.next_word(WAIT_MS), 21) << "download asked for";
    const UnitConfiguration config = unit_configuration();
    const Bytes& settings_part = config.settings_part;
    const std::vector<Bytes>& programs = config.programs;
    ASSERT_TRUE(unit.send_now(config.stream));
    ASSERT_TRUE(prog.shows("Info|Download completed!"));
    ASSERT_TRUE(unit.read_now(2 * 201, WAIT_MS).has_value()) << "each message acknowledged";
    GuiPrgs& prgs = *app.gui_obj->prgs_obj;
    EXPECT_EQ(prgs.get_prg_curr(), 5);
    EXPECT_EQ(prgs._textvar_descr.get(), "PRG5");
    EXPECT_EQ(app.gui_obj->settings_obj->_textvar_model.get(), "TD-E2E");

    // An unchanged upload sends back exactly what came down.
    invoke("Actions", "Upload");
    ASSERT_EQ(unit.next_word(WAIT_MS), 22);
    unit.send_now(unitmsg::pos_resp());
    EXPECT_EQ(FakeUnit::hex(unit.read_now(29, WAIT_MS).value_or(Bytes{})), FakeUnit::hex(settings_part));
    unit.send_now(unitmsg::pos_resp());
    for (int i = 0; i < PRGS_NUM; ++i) {
        const Bytes got = unit.read_now(86, WAIT_MS).value_or(Bytes{});
        ASSERT_EQ(FakeUnit::hex(got), FakeUnit::hex(programs[static_cast<std::size_t>(i)])) << "program " << i + 1;
        unit.send_now(unitmsg::pos_resp());
    }
    ASSERT_TRUE(prog.shows("Info|Upload completed!"));

    // Disconnect, then a Connect given up at once, then one that connects.
    invoke("Actions", "Disconnect");
    ASSERT_TRUE(prog.shows("Info|Disconnected!"));
    EXPECT_TRUE(unit.peer_closed_now(WAIT_MS));
    invoke("Actions", "Connect");
    tk::test::request_close(app.gui_obj->popup_connect->popup);
    dialogs.calls.clear();
    dialogs.answers = {ANSWER_NO};
    prog.connect_to("127.0.0.1");
    prog.unit_answers(unit);
    ASSERT_TRUE(prog.shows(connected_box)) << "the second Connect is not swallowed";

    // The unit drops the link.
    unit.close_now();
    ASSERT_TRUE(prog.shows("Error|Failed to connect to 127.0.0.1!"));
    EXPECT_FALSE(app.gui_obj->_flag_connected_curr);
}

}  // namespace
