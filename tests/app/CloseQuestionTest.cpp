// The close button with autosave on: the close asks first only when the last
// report could not be saved, asks again at each close after a "No", and a
// question that cannot be shown keeps no one from closing. A close that ends
// the program ends the boxes still up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Application.h"
#include "tests/app/GuiRig.h"
#include "tests/app/WindowProgram.h"
#include "tests/app/Tightenings.h"
#include "tests/table/XlsxDump.h"

using namespace apptest;

namespace {

// The whole program without its worker thread, and what it showed.
struct Program : WindowProgram {
    std::vector<std::string> questions() const {
        std::vector<std::string> out;
        for (const DialogCall& c : dialogs.of_kind(DLG_YES_NO)) out.push_back(c.title + "|" + c.message);
        return out;
    }
};

enum Reply_e { REPLY_NO, REPLY_YES, CANNOT_SHOW };

// One press of the close button. A question that should not come is
// answered No, which would keep the program.
struct Close {
    Reply_e reply;  // to its question
    bool asks;
    bool ends;  // the program goes on to its end
};

TEST(CloseQuestion, AsksOnlyForAnUnsavedReportAndAlwaysLetsTheProgramEnd) {
    const auto tightening = [](Program& p) {
        p.receive(start({.id = 0, .screws = 3, .prg = 7}));
        p.receive(samples(0, {1.0, 2.0, 3.0}));
        p.receive(peak("2.5"));
        p.receive(result(0, record(1), true));
    };
    const struct Row {
        const char* what;
        bool folder_gone;  // the autosave folder was removed after it was chosen
        std::function<void(Program&)> reports;
        std::vector<Close> closes;
    } rows[] = {
        {"no report at all", false, [](Program&) {}, {{REPLY_NO, false, true}}},
        {"a report opened by a tightening's start, no result yet",
         false,
         [](Program& p) {
             p.receive(start({.id = 0, .screws = 3, .prg = 7}));
             p.receive(samples(0, {1.0, 2.0}));
         },
         {{REPLY_NO, false, true}}},
        {"last report unsaved, No then Yes", true, tightening, {{REPLY_NO, true, false}, {REPLY_YES, true, true}}},
        {"last report unsaved, the question cannot be shown", true, tightening, {{CANNOT_SHOW, true, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir scratch;
        const std::filesystem::path folder = scratch.path / "stick";
        std::filesystem::create_directory(folder);
        Program p;
        p.dialogs.paths.push_back(folder.string());
        invoke("Reports", "Autosave last report   ");
        ASSERT_TRUE(p.app->gui_obj->_autosave_path.has_value());
        if (row.folder_gone) std::filesystem::remove(folder);
        {
            CaptureStdout quiet;
            row.reports(p);
        }
        p.dialogs.calls.clear();
        p.stop_sent();

        std::size_t asked = 0;
        for (std::size_t i = 0; i < row.closes.size(); ++i) {
            const Close& c = row.closes[i];
            SCOPED_TRACE("close " + std::to_string(i + 1));
            p.dialogs.answers = {c.reply == REPLY_YES ? ANSWER_YES : ANSWER_NO};
            p.dialogs.on_call = [&](const DialogCall& call) {
                if (c.reply == CANNOT_SHOW && call.kind == DLG_YES_NO)
                    throw std::runtime_error("the close question cannot be shown");
            };
            tk::test::ErrorLines errors;
            {
                CaptureStdout quiet;
                p.close();
            }
            p.dialogs.on_call = nullptr;
            const std::vector<std::string> questions = p.questions();
            EXPECT_EQ(questions.size(), asked + (c.asks ? 1 : 0)) << testing::PrintToString(questions);
            if (c.asks && questions.size() > asked) {
                EXPECT_EQ(
                    questions.back().rfind("Autosave|The last report could not be saved to " + folder.string(), 0), 0u)
                    << questions.back();
            }
            asked = questions.size();
            EXPECT_EQ(p.dialogs.of_kind(DLG_MESSAGE).size(), 0u) << "no box beside the question";
            EXPECT_EQ(errors.lines(), c.reply == CANNOT_SHOW
                                          ? std::vector<std::string>{"the close question cannot be shown"}
                                          : std::vector<std::string>{});
            EXPECT_EQ(p.exits, std::vector<int>{}) << "a close never takes the Exit way out";
            const bool stopped = p.stop_sent();
            EXPECT_EQ(stopped, c.ends) << "the worker is told to stop at the end, and only then";
            EXPECT_EQ(p.dialogs.ended, c.ends) << "a close that ends the program ends the boxes still up, and only then";
            if (stopped) {
                // Taken down before its window would be: the test's one Tk
                // application goes on.
                p.app.reset();
                break;
            }
            tk::test::pump_until([] { return false; }, std::chrono::milliseconds(150));
            EXPECT_GT(tk::main_window_count(), 0) << "the window stays";
            EXPECT_FALSE(p.stop_sent());
        }
    }
}

}  // namespace
