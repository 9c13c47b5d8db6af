// One transfer at a time, each ending with one outcome that tells the truth:
// the main window and the real worker thread against the fake unit on
// 127.0.0.1, the operator working the menus. The worker's time-outs run on a
// fake clock, so a unit falls silent only when a test says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/ConfigFile.h"
#include "link/Worker.h"
#include "tests/app/GuiRig.h"
#include "tests/app/UnitSide.h"
#include "tests/support/tmp/TestDir.h"
#include "tests/support/unit/FakeUnit.h"

using namespace apptest;
using unitmsg::Bytes;

namespace {

constexpr int WAIT_MS = 8000;

struct Link {
    FakeClock clock;
    FakeUnit unit;
    GuiRig rig;
    Worker worker{rig.g_queue, rig.w_queue, unit.port(), clock};
    const UnitConfiguration config = unit_configuration();

    Link() {
        rig.gui->set_call_connect_cb([this] { worker.start_process_thread(); });
    }
    Gui& gui() { return *rig.gui; }

    // The window's processing passes run while the condition is awaited.
    bool pump_until(const std::function<bool()>& cond) {
        return tk::test::pump_until(
            [&] {
                rig.gui->process();
                return cond();
            },
            std::chrono::milliseconds(WAIT_MS));
    }
    int count(const std::string& box) const {
        const auto b = boxes(rig.dialogs);
        return static_cast<int>(std::count(b.begin(), b.end(), box));
    }
    bool shows(const std::string& box) {
        return pump_until([&] { return count(box) > 0; });
    }
    // The unit takes n acknowledgements, or the test fails.
    void unit_reads_acks(int n) {
        Bytes acks;
        for (int i = 0; i < n; ++i) acks = unitmsg::cat({acks, unitmsg::pos_resp()});
        EXPECT_EQ(FakeUnit::hex(unit.read_now(acks.size(), WAIT_MS).value_or(Bytes{})), FakeUnit::hex(acks));
    }

    // Connected through the dialog; the offered download declined.
    void connect() {
        rig.dialogs.answers = {ANSWER_NO};
        connect_through_dialog(gui(), "127.0.0.1");
        // A new run pauses for a second of its clock before the client's first
        // step; that second passes while nothing else is timed.
        for (int i = 0; i < WAIT_MS / 100 && !unit.accept_now(100); ++i) clock.advance_ms(1000);
        ASSERT_TRUE(unit.connected());
        unit_answers_intro(unit, "0H.00.21", WAIT_MS);
        ASSERT_TRUE(pump_until([&] { return gui()._flag_connected_curr; }));
        rig.dialogs.calls.clear();
    }
    // Download asked for; the unit sends the settings and `programs` programs.
    void download_part(int programs) {
        invoke("Actions", "Download");
        ASSERT_EQ(unit.next_word(WAIT_MS), 21);
        ASSERT_TRUE(unit.send_now(config.head(programs)));
        unit_reads_acks(1 + programs);
    }
    // A whole download, its box answered: the forms hold the unit's configuration.
    void download_all() {
        download_part(PRGS_NUM);
        ASSERT_TRUE(shows("Info|Download completed!"));
        rig.dialogs.calls.clear();
    }
    void download_rest(int from) {
        ASSERT_TRUE(unit.send_now(config.tail(from)));
        unit_reads_acks(PRGS_NUM - from);
    }
    // Upload asked for; the unit takes the settings and `programs` programs,
    // each as the forms held it (the unit's own configuration, downloaded).
    void upload_part(int programs) {
        invoke("Actions", "Upload");
        ASSERT_EQ(unit.next_word(WAIT_MS), 22);
        ASSERT_TRUE(unit.send_now(unitmsg::pos_resp()));
        EXPECT_EQ(FakeUnit::hex(unit.read_now(29, WAIT_MS).value_or(Bytes{})), FakeUnit::hex(config.settings_part));
        ASSERT_TRUE(unit.send_now(unitmsg::pos_resp()));
        upload_programs(0, programs);
    }
    void upload_programs(int from, int to) {
        for (int i = from; i < to; ++i) {
            const Bytes got = unit.read_now(86, WAIT_MS).value_or(Bytes{});
            ASSERT_EQ(FakeUnit::hex(got), FakeUnit::hex(config.programs[static_cast<std::size_t>(i)]))
                << "program " << i + 1;
            ASSERT_TRUE(unit.send_now(unitmsg::pos_resp()));
        }
    }
    // The operator closes the progress box with the window's close button.
    void close_progress(const std::string& title) {
        const tk::Widget box = toplevel_titled(title);
        ASSERT_TRUE(box.valid()) << title;
        tk::test::request_close(box);
        tk::test::pump();
    }
    // The forms hold the unit's configuration, every program of it.
    void forms_hold_the_units_configuration() {
        const GuiPrgs& p = *gui().prgs_obj;
        EXPECT_EQ(p.get_prg_curr(), 5);
        for (int i = 0; i < PRGS_NUM; ++i) {
            const PrgsData& d = p.data_blocks[static_cast<std::size_t>(i)];
            ASSERT_EQ(d.get_datafield_text(d.id_descr), "PRG" + std::to_string(i + 1)) << "program " << i + 1;
            ASSERT_EQ(d.get_datafield_int(d.id_tqtarg), 200000 + i * 10000) << "program " << i + 1;
        }
    }
};

// A configuration file that differs from the unit's in every program's name.
std::string file_to_import() {
    const std::string path = (test_dir() / "one_transfer_import.LMX").string();
    SettingsData s;
    std::vector<PrgsData> programs(PRGS_NUM);
    for (PrgsData& p : programs) p.set_datafield_value(p.id_descr, std::string("FROM FILE"));
    const Bytes file = config_file::encode(s, programs);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

}  // namespace

TEST(OneTransfer, ACommandDuringATransferIsRefusedAndTheTransferEndsOnceAndTrue) {
    struct Row {
        const char* running;  // "Download" or "Upload"
        const char* menu;
        const char* entry;
    } rows[] = {
        {"Download", "Actions", "Download"},
        {"Download", "Actions", "Upload"},
        {"Download", "Configuration", "Import from file"},
        {"Upload", "Actions", "Download"},
        {"Upload", "Actions", "Upload"},
        {"Upload", "Configuration", "Import from file"},
    };
    const std::string import = file_to_import();
    constexpr int BEFORE = 66;  // programs moved before the operator's command
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.running) + " running, " + row.entry + " chosen");
        Link link;
        link.connect();
        const bool download = std::string(row.running) == "Download";
        if (!download) {
            // The forms first hold the unit's own configuration, so that an
            // upload must send it back byte for byte.
            link.download_all();
            link.upload_part(BEFORE);
        } else {
            link.download_part(BEFORE);
        }
        link.close_progress(row.running);

        link.rig.dialogs.paths = {import};
        link.rig.dialogs.answers = {ANSWER_NO};
        invoke(row.menu, row.entry);
        ASSERT_EQ(link.rig.dialogs.calls.size(), 1u) << "one box, no question, no file dialog";
        EXPECT_EQ(link.rig.dialogs.calls[0].title, row.entry);
        EXPECT_EQ(link.rig.dialogs.calls[0].message.rfind(
                      download ? "A download from the unit is under way" : "An upload to the unit is under way", 0),
                  0u)
            << link.rig.dialogs.calls[0].message;

        if (download) {
            link.download_rest(BEFORE);
        } else {
            link.upload_programs(BEFORE, PRGS_NUM);
        }
        const std::string done = download ? "Info|Download completed!" : "Info|Upload completed!";
        ASSERT_TRUE(link.shows(done));
        // A refused command sent nothing: after the transfer the client is silent.
        tk::test::pump_until(
            [&] {
                link.rig.gui->process();
                return false;
            },
            std::chrono::milliseconds(200));
        EXPECT_EQ(FakeUnit::hex(link.unit.read_available_now(200)), "");
        EXPECT_EQ(link.count(done), 1);
        EXPECT_EQ(link.rig.dialogs.calls.size(), 2u) << "the refusal and the one outcome";
        link.forms_hold_the_units_configuration();
        EXPECT_TRUE(link.gui()._flag_connected_curr);
    }
    std::filesystem::remove(import);
}

TEST(OneTransfer, ATransferCutShortSaysWhichAndHowFarItCame) {
    enum class Cut { Silence, Close };
    struct Row {
        const char* what;
        bool download;
        int programs;  // received, or acknowledged by the unit
        Cut cut;
        std::string line;
    } rows[] = {
        {"download, unit silent before the last program", true, 199, Cut::Silence,
         "Download incomplete: the link was lost after 199 of 200 programs. Nothing was used."},
        {"download, link closed at program 0", true, 0, Cut::Close,
         "Download incomplete: the link was lost after 0 of 200 programs. Nothing was used."},
        {"download, link closed at program 100", true, 100, Cut::Close,
         "Download incomplete: the link was lost after 100 of 200 programs. Nothing was used."},
        {"download, link closed at program 199", true, 199, Cut::Close,
         "Download incomplete: the link was lost after 199 of 200 programs. Nothing was used."},
        {"upload, link closed at program 100", false, 100, Cut::Close,
         "Upload incomplete: the link was lost at program 101 of 200. The unit may hold part of this upload: "
         "upload again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Link link;
        link.connect();
        if (!row.download) {
            link.download_all();
        }
        const std::vector<PrgsData> before = link.gui().prgs_obj->data_blocks;
        if (row.download) {
            link.download_part(row.programs);
        } else {
            link.upload_part(row.programs);
            ASSERT_TRUE(link.unit.read_now(86, WAIT_MS).has_value()) << "the next program is on its way";
        }
        if (row.cut == Cut::Close) link.unit.close_now();
        ASSERT_TRUE(link.pump_until([&] {
            // However late the client began its wait, each look is past it.
            if (row.cut == Cut::Silence) link.clock.advance_ms(CVARS_RESPONSE_TIMEOUT_MS + 1);
            return !link.gui()._flag_connected_curr;
        }));
        EXPECT_EQ(boxes(link.rig.dialogs),
                  std::vector<std::string>{"Error|Failed to connect to 127.0.0.1!\n" + row.line});
        EXPECT_FALSE(toplevel_titled(row.download ? "Download" : "Upload").valid());
        // The forms keep what they held: the PC's own configuration, or the
        // unit's after the download that came before the upload.
        if (row.download)
            EXPECT_TRUE(link.gui().prgs_obj->data_blocks == before) << "the forms keep the PC's configuration";
        else
            link.forms_hold_the_units_configuration();
    }
}

// The operator asks to disconnect during a tightening (the client waits for
// the unit to be idle), then for an upload, which the window accepts. The link
// closes before the upload's request ever went out: the box must not speak of
// a part of it on the unit.
TEST(OneTransfer, AnUploadAskedAfterAWaitingDisconnectIsToldAsNeverBegun) {
    Link link;
    link.connect();
    unitmsg::AcqStart acq;
    acq.ttm_onoff = 1;
    ASSERT_TRUE(link.unit.send_now(unitmsg::cat({unitmsg::acq_start(acq), unitmsg::torque(1000)})));
    ASSERT_TRUE(link.pump_until([&] { return link.gui()._acq_ids.has_value(); }));
    invoke("Actions", "Disconnect");
    invoke("Actions", "Upload");
    ASSERT_TRUE(toplevel_titled("Upload").valid()) << "the window took the upload";

    unitmsg::Stats st;
    st.ok = 1;
    ASSERT_TRUE(link.unit.send_now(unitmsg::cat({unitmsg::end_word(), unitmsg::tqmax_text("1.00"), unitmsg::stats(st)})));
    ASSERT_TRUE(link.pump_until([&] { return !link.gui()._flag_connected_curr; }));
    EXPECT_EQ(boxes(link.rig.dialogs),
              std::vector<std::string>{"Error|Disconnected!\nUpload not started: the link was closed before it began. "
                                       "Nothing was sent to the unit."});
    EXPECT_FALSE(toplevel_titled("Upload").valid());
    // What the client sent after the tightening: its answers to the result,
    // then the end of the link; no upload request among them.
    std::vector<std::uint16_t> words;
    for (std::uint16_t w = link.unit.next_word(500); w != 0xFFFF; w = link.unit.next_word(500)) words.push_back(w);
    EXPECT_EQ(std::count(words.begin(), words.end(), 22), 0) << "an upload request went out";
    EXPECT_TRUE(link.unit.peer_closed_now(WAIT_MS));
}
