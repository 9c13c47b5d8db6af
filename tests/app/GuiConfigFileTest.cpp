// Configuration files through the menu: what a save writes, what each layout
// reads into the forms, and the files and targets that fail whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ConfigFile.h"
#include "tests/app/ConfigBytes.h"
#include "tests/app/GuiRig.h"
#include "tests/support/tmp/TestDir.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// A path that cannot be opened gives an empty result rather than an error, so a missing export
// shows up in the size or content comparison made by the caller.
Bytes read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, unlike formatted input, so every byte of the
    // binary file is kept.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is flushed and closed when the function returns, so an import started on the next
// line reads the complete file.
void write_all(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Setting a ttk combobox from code raises no selection event. The event is therefore generated by
// hand, and the pump lets the form react before the caller types into it.
void pick(const tk::Widget& cbox, const std::string& value) {
    cbox.call({"set", value});
    tk::event_generate(cbox, "<<ComboboxSelected>>");
    tk::test::pump();
}

// Only the name is prepared and nothing is created. Removal is recursive because one of the tests
// leaves a folder with contents under such a name, and a rerun must start without it.
std::string temp_path(const std::string& name) {
    const std::string p = (test_dir() / name).string();
    fs::remove_all(p);
    return p;
}

// A key-5 file whose programs carry their numbers in target and description.
Bytes numbered_file(std::uint32_t prgcurr = 3) {
    SettingsData s;
    s.set_datafield_value(s.id_unit, std::int64_t{1});
    s.set_datafield_value(s.id_language, std::int64_t{3});
    s.set_datafield_value(s.id_passcode, std::int64_t{4321});
    s.set_datafield_value(s.id_prgcurr, std::int64_t{prgcurr});
    s.set_datafield_value(s.id_dockenable_on, true);
    std::vector<PrgsData> programs(PRGS_NUM);
    for (int i = 0; i < PRGS_NUM; ++i) {
        PrgsData& p = programs[static_cast<std::size_t>(i)];
        // The index counts from 0 and the program numbers from 1: index 2 is program 3, with
        // target 300000, maximum 350000 and description "ABC3". Distinct values make a record that
        // lands in the wrong slot visible.
        p.set_datafield_value(p.id_tqtarg, std::int64_t{(i + 1) * 100000});
        p.set_datafield_value(p.id_tqmax, std::int64_t{(i + 1) * 100000 + 50000});
        p.set_datafield_value(p.id_descr, "ABC" + std::to_string(i + 1));
    }
    return config_file::encode(s, programs);
}

// The first rig saves and is gone before the file is examined. A second, fresh rig then imports
// the file and exports it again, so what it shows can only have come from the file.
TEST(GuiConfigFile, SaveWritesTheFormsWithTheirUncommittedEditsAndReadsBackExactly) {
    const std::string a = temp_path("a.LMX"), b = temp_path("b.LMX");
    std::vector<std::string> saved_lines;
    {
        GuiRig rig;
        pick(rig.gui->prgs_obj->cbox_pr, "7");
        // Setting the variable alone is typing without committing: the save itself has to pick
        // this text up from the form.
        rig.gui->prgs_obj->_textvar_tqtarg.set("12.5");
        rig.dialogs.paths = {a};
        CaptureStdout out;
        invoke("Configuration", "Export to file");
        EXPECT_EQ(out.text(), a + "\n");
        // The file dialog is call 0 and the message box that follows it is call 1, which explains
        // the two indices used here and in the other tests.
        const DialogCall& dlg = rig.dialogs.calls.at(0);
        EXPECT_EQ(dlg.kind, DLG_SAVE_FILE);
        EXPECT_EQ(dlg.title, "Export to file");
        EXPECT_EQ(dlg.file.parent, ".");
        ASSERT_EQ(dlg.file.filetypes.size(), 1u);
        EXPECT_EQ(dlg.file.filetypes[0].label, "Marvane");
        EXPECT_EQ(dlg.file.filetypes[0].pattern, ".LMX");
        EXPECT_EQ(dlg.file.defaultextension, ".LMX");
        EXPECT_TRUE(dlg.file.confirmoverwrite);
        EXPECT_EQ(boxes(rig.dialogs).at(1), "Info|Configuration saved to " + fs::absolute(a).string());
    }
    const Bytes file = read_all(a);
    // 31 bytes come before the records, then 200 records of 84 bytes: 31 + 16800 = 16831.
    ASSERT_EQ(file.size(), 16831u);
    EXPECT_EQ(file[0], 0x05);
    EXPECT_EQ(file[1], 0x00);
    EXPECT_EQ(u32_at(file, 25), 7u) << "the shown program";
    // Program 7 is record 6, so its target lies at 31 + 504 + 31 = 566. The typed 12.5 becomes
    // 12.5 x 10000 = 125000.
    EXPECT_EQ(u32_at(file, 31 + 6 * 84 + 31), 125000u) << "program 7's typed target, in cNm x 10000";
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the passcode is its owner's alone";

    GuiRig rig;
    // The answers are used in order: the import takes a, the export takes b.
    rig.dialogs.paths = {a, b};
    invoke("Configuration", "Import from file");
    EXPECT_EQ(rig.dialogs.calls.at(0).title, "Import from file");
    EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 7);
    EXPECT_EQ(rig.gui->prgs_obj->_textvar_tqtarg.get(), "12.5");
    invoke("Configuration", "Export to file");
    EXPECT_EQ(read_all(b), file) << "byte for byte";
}

TEST(GuiConfigFile, OlderLayoutsLoadWhatTheyHold) {
    struct Row {
        // In both older layouts 29 bytes come before the records, two fewer than in key 5: 29 +
        // 200 x 81 = 16229 and 29 + 64 x 84 = 5405.
        int key, count, size;
        std::size_t file_size;
    } rows[] = {{4, 200, 81, 16229}, {3, 64, 84, 5405}};
    for (const Row& row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key));
        const Bytes f = older_file(row.key, row.count, row.size, 1, 2);  // Nm, program 2 shown
        ASSERT_EQ(f.size(), row.file_size);
        const std::string path = temp_path("older.LMX");
        write_all(path, f);

        GuiRig rig;
        SettingsData& s = rig.gui->settings_obj->data_block;
        // Set before the import so that a load which resets what the file lacks would be noticed.
        s.set_datafield_value(s.id_blockonusbmissing, true);
        // A copy, not a reference, since the import works on the vector itself. Index 150 is
        // beyond the 64 programs of a key-3 file but inside the 200 of a key-4 file, so it is
        // compared for key 3 alone.
        const PrgsData untouched = rig.gui->prgs_obj->data_blocks[150];
        rig.dialogs.paths = {path};
        invoke("Configuration", "Import from file");
        EXPECT_EQ(boxes(rig.dialogs).at(1), "Info|Configuration loaded from " + fs::absolute(path).string());
        const SettingsData& after = rig.gui->settings_obj->data_block;
        EXPECT_TRUE(after.get_datafield_bool(after.id_blockonusbmissing)) << "not in the file: kept";
        EXPECT_EQ(rig.gui->settings_obj->_textvar_unit.get(), "Nm");
        EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 2);
        EXPECT_EQ(rig.gui->prgs_obj->_textvar_tqtarg.get(), "2.0") << "200 cNm in Nm";
        const std::vector<PrgsData>& p = rig.gui->prgs_obj->data_blocks;
        // The last record the file holds, index 199 or 63, comes out right only if the record size
        // was applied correctly all the way.
        EXPECT_EQ(p[static_cast<std::size_t>(row.count - 1)].get_datafield_text(p[0].id_descr), "P");
        if (row.key == 4) {
            EXPECT_EQ(p[0].get_datafield_int(p[0].id_dock), 1);
            EXPECT_EQ(p[0].get_datafield_int(p[0].id_substitute_units), 0);
            EXPECT_TRUE(p[0].get_datafield_bool(p[0].id_auto_trigger));
        } else {
            EXPECT_EQ(p[150], untouched) << "programs past 64 keep their records";
        }
    }
}

TEST(GuiConfigFile, RefusedFilesLeaveTheFormsAsTheyWere) {
    const Bytes good = numbered_file();
    Bytes much_longer = good;
    // Four extra bytes make 16835, yet the expected message still says "more than 16831": it names
    // the limit, not the file's real size.
    much_longer.resize(good.size() + 4, 0);
    struct Row {
        const char* what;
        Bytes file;
        const char* printed;  // part of the line that says why
    } rows[] = {
        {"short", Bytes(good.begin(), good.end() - 1), "file of 16830 bytes"},
        {"long", one_byte_longer(good), "file of more than 16831 bytes"},
        {"much longer: its size is not the read bound", much_longer, "file of more than 16831 bytes"},
        {"language outside its list", with_u32(good, 8, 9), ""},
        {"current program 0", with_u32(good, 25, 0), ""},
        {"current program 201", with_u32(good, 25, 201), ""},
        {"a program mode outside its list",
         [&] {
             Bytes b = good;
             // Byte 45 of record 10, which is program 11, at offset 31 + 840 + 45 = 916. The bad
             // value sits well inside the file, so a load that applied records one by one would
             // already have changed ten programs.
             b[31 + 84 * 10 + 45] = 7;
             return b;
         }(),
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = temp_path("refused.LMX");
        write_all(path, row.file);
        GuiRig rig;
        // The form is moved away from what the file holds: program 4 instead of 3, and a target
        // that is typed but not committed. A partial load would disturb one or the other.
        pick(rig.gui->prgs_obj->cbox_pr, "4");
        rig.gui->prgs_obj->_textvar_tqtarg.set("33.0");
        const SettingsData settings_before = rig.gui->settings_obj->data_block;
        const std::vector<PrgsData> programs_before = rig.gui->prgs_obj->data_blocks;
        rig.dialogs.paths = {path};
        CaptureStdout out;
        invoke("Configuration", "Import from file");
        EXPECT_EQ(boxes(rig.dialogs).at(1), "Error|Unable to load file!");
        const std::string text = out.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Rows with an empty expected text pass this check whatever is printed, because an empty
        // string is found in any text. For them the line count above still applies.
        EXPECT_NE(text.find(row.printed), std::string::npos) << text;
        EXPECT_EQ(text.find("4321"), std::string::npos) << "the passcode is never printed";
        EXPECT_EQ(rig.gui->settings_obj->data_block, settings_before);
        EXPECT_EQ(rig.gui->prgs_obj->data_blocks, programs_before);
        EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 4);
        EXPECT_EQ(rig.gui->prgs_obj->_textvar_tqtarg.get(), "33.0") << "even uncommitted text stays";
    }
}

TEST(GuiConfigFile, FailedSaveKeepsTheOldFile) {
    const std::string old = temp_path("old.LMX");
    const Bytes old_bytes = numbered_file();
    write_all(old, old_bytes);
    const std::string dir = temp_path("a_folder.LMX");
    fs::create_directory(dir);
    // The inner folder gives the loop something to check: a save that cleared its target first
    // would lose it.
    fs::create_directory(dir + "/inside");
    struct Row {
        const char* what;
        std::string path;
        std::string torque;  // program 1's target typed in the form
        std::string reason;  // the box's second line, after the file
    } rows[] = {
        {"a target that does not fit its field", old, "500000", "TORQUE TARGET: is too large"},
        {"a target that is a folder", dir, "10.0", "it is a folder"},
        {"a target in a folder that does not exist", (test_dir() / "no/such/folder/x.LMX").string(), "10.0",
         "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GuiRig rig;
        // 500000 x 10000 is 5000000000, above the 4294967295 that a 32-bit field can hold. The
        // other rows use 10.0, which fits, so that they fail on the path alone.
        rig.gui->prgs_obj->_textvar_tqtarg.set(row.torque);
        rig.dialogs.paths = {row.path};
        invoke("Configuration", "Export to file");
        EXPECT_EQ(boxes(rig.dialogs).at(1), "Error|Unable to save file!\n" + row.path + ": " + row.reason);
        // Checked in every row, though only the first one aims at this file.
        EXPECT_EQ(read_all(old), old_bytes);
        EXPECT_TRUE(fs::is_directory(dir + "/inside"));
    }

    GuiRig rig;
    CaptureStdout out;
    // No answer was queued, so the dialog returns an empty path. The export prints the path before
    // anything else, which leaves just the line end.
    invoke("Configuration", "Export to file");  // the dialog cancelled
    EXPECT_EQ(rig.dialogs.calls.size(), 1u) << "no box";
    EXPECT_EQ(out.text(), "\n");
}

}  // namespace
