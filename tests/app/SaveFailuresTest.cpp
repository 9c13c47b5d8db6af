// Saves into a folder that cannot take them, as the operator's full or
// read-only USB stick: every save says which file and why, a failed autosave
// is never silent, a close whose autosave failed asks first, and the earlier
// file stays whole with no temporary left beside it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "tests/app/GuiRig.h"
#include "tests/app/WindowProgram.h"
#include "tests/app/Tightenings.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

enum FolderKind_e { FULL, READ_ONLY };

// A folder on a small file system of its own that holds one earlier file,
// then is made full or read-only. Mounting needs root's right to.
class FailingFolder {
public:
    FailingFolder(FolderKind_e kind, const std::string& earlier_name) {
        std::string templ = (fs::temp_directory_path() / "marvane-stick-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            error = std::strerror(errno);
            return;
        }
        path = templ;
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=512k") != 0) {
            error = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted = true;
        std::ofstream(path / earlier_name, std::ios::binary) << EARLIER;
        if (kind == FULL) {
            std::ofstream filler(path / "filler", std::ios::binary);
            const std::string chunk(4096, 'f');
            while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())).flush()) {
            }
        } else if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            error = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
        }
    }
    ~FailingFolder() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
        if (!path.empty()) ::rmdir(path.c_str());
    }
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static constexpr const char* EARLIER = "the earlier file";
    fs::path path;
    bool mounted = false;
    std::string error;  // why the folder could not be made; empty once it is
};

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole program without its worker thread, and what it showed.
struct Program : WindowProgram {
    // The boxes and questions shown, "title|text" each.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const DialogCall& c : dialogs.calls)
            if (c.kind == DLG_MESSAGE || c.kind == DLG_YES_NO) out.push_back(c.title + "|" + c.message);
        return out;
    }
};

// The name the autosave gives a report whose first result came at the fake
// clock's time.
std::string autosave_name(const FakeClock& clock) {
    const std::time_t t = std::chrono::system_clock::to_time_t(clock.wall_now());
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d-%H-%M-%S.xlsx", &local);
    return name;
}

struct Operation {
    const char* what;
    bool autosave;  // the file is the report's autosave name, not a chosen one
    std::function<void(Program&)> act;
    // The box or question shown, with `file: reason` in place of {}.
    std::string shown;
    bool ends;             // the program goes on to its end
    std::size_t reports;   // kept afterwards, where the program goes on
};

TEST(SaveFailures, EverySaveSaysWhichFileAndWhyAndKeepsTheEarlierFile) {
    const auto menu = [](const char* m, const char* entry) {
        return [m, entry](Program&) { invoke(m, entry); };
    };
    // The operator presses the close button once more while the question is up:
    // still one question, and its answer counts.
    const auto answer_close = [](Answer_e a) {
        return [a](Program& p) {
            p.dialogs.answers.push_back(a);
            p.dialogs.on_call = [&p](const DialogCall& c) {
                if (c.kind == DLG_YES_NO) p.close();
            };
            p.close();
            p.dialogs.on_call = nullptr;
        };
    };
    const auto answer_exit = [](Answer_e a) {
        return [a](Program& p) {
            p.dialogs.answers.push_back(a);
            invoke("Actions", "Exit");
        };
    };
    const std::string close_question = "Autosave|The last report could not be saved to {}. Close anyway?";
    const std::vector<Operation> operations = {
        {"autosave at a new group", true, [](Program& p) { p.tighten(2, 0, 1, 8); },
         "Autosave|Failed to autosave a report!\n{}", false, 2},
        {"autosave on close, answered No", true, answer_close(ANSWER_NO), close_question, false, 1},
        {"autosave on close, answered Yes", true, answer_close(ANSWER_YES), close_question, true, 1},
        {"autosave on Exit, answered No", true, answer_exit(ANSWER_NO), close_question, false, 1},
        {"autosave on Exit, answered Yes", true, answer_exit(ANSWER_YES), close_question, true, 1},
        {"save last report", false, menu("Reports", "Save last report"),
         "Save report|Failed to save the current report!\n{}", false, 1},
        {"save all reports", false, menu("Reports", "Save all reports"), "Save all reports|Operation Failed!\n{}",
         false, 1},
        {"timeseries", false, menu("Reports", "Save last report's timeseries"),
         "Save timeseries|Failed to save timeseries!\n{}", false, 1},
        {"configuration export", false, menu("Configuration", "Export to file"), "Error|Unable to save file!\n{}",
         false, 1},
    };
    struct Target {
        const char* what;
        FolderKind_e kind;
        std::string reason;
    };
    const Target targets[] = {
        {"full folder", FULL, "No space left on device"},
        {"read-only folder", READ_ONLY, "Read-only file system"},
    };
    for (const Target& target : targets) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(target.what) + ", " + op.what);
            Program p;
            const std::string name = op.autosave ? autosave_name(p.clock) : "earlier.file";
            FailingFolder folder(target.kind, name);
            if (!folder.mounted) GTEST_SKIP() << "needs a file system of its own (root's right to mount): "
                                              << folder.error;
            ASSERT_EQ(folder.error, "");
            const std::string file = (folder.path / name).string();

            p.receive(make_message(QCode_e::CONNECTED, std::string("127.0.0.1"), SettingsData()));
            p.dialogs.paths.push_back(folder.path.string());
            invoke("Reports", "Autosave last report   ");
            p.tighten(0, 3, 1, 7);
            p.tighten(1, 3, 2, 7);
            ASSERT_TRUE(p.gui()._flag_connected_curr);
            p.dialogs.calls.clear();
            p.stop_sent();
            if (!op.autosave) p.dialogs.paths.push_back(file);
            {
                CaptureStdout quiet;
                op.act(p);
            }

            std::string expected = op.shown;
            expected.replace(expected.find("{}"), 2, file + ": " + target.reason);
            EXPECT_EQ(p.shown(), std::vector<std::string>{expected});
            EXPECT_EQ(read_text(file), FailingFolder::EARLIER);
            EXPECT_EQ(folder.entries(), target.kind == FULL ? (std::vector<std::string>{name, "filler"})
                                                            : std::vector<std::string>{name})
                << "no temporary left";
            const bool via_exit = std::string(op.what).find("Exit") != std::string::npos;
            if (op.ends) {
                EXPECT_TRUE(via_exit ? p.exits == std::vector<int>{0} : p.stop_sent());
                // Taken down before its window would be: the test's one Tk application goes on.
                p.app.reset();
                continue;
            }
            tk::test::pump_until([] { return false; }, std::chrono::milliseconds(150));
            EXPECT_GT(tk::main_window_count(), 0);
            EXPECT_FALSE(p.stop_sent());
            EXPECT_EQ(p.exits, std::vector<int>{});
            EXPECT_TRUE(p.gui()._flag_connected_curr);
            EXPECT_EQ(p.gui().acq_chart_obj->m_trackers.size(), op.reports);
            EXPECT_EQ(p.gui().table_obj->_permanent_rows.size(), op.reports + 1);
        }
    }
}

}  // namespace
