// Downloads and uploads as the main window sees them: the questions before a
// download, what an upload carries, progress and the boxes at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/ConfigFile.h"
#include "files/ReplaceFile.h"
#include "records/Units.h"
#include "tests/app/GuiRig.h"
#include "tests/support/tmp/TestDir.h"

using namespace apptest;

namespace {

// Setting a ttk combobox from code does not raise its selection event, so the event is generated
// by hand. The pump then lets the handlers run before the caller looks at the forms.
void pick(const tk::Widget& cbox, const std::string& value) {
    cbox.call({"set", value});
    tk::event_generate(cbox, "<<ComboboxSelected>>");
    tk::test::pump();
}

// A download as the unit would send it: program n's target is n x 10 cNm.
Message download(std::int64_t prgcurr, std::int64_t unit) {
    // The torque target is held in ten-thousandths of a cNm: program 17 gets (16 + 1) x 10 x 10000
    // = 1700000, which is 170 cNm. The field id is read from the first block and used for all 200.
    // The settings end up at index 1 of the message, where the tests below fetch and replace them.
    SettingsData s;
    s.set_datafield_value(s.id_prgcurr, prgcurr);
    s.set_datafield_value(s.id_unit, unit);
    s.set_datafield_value(s.id_language, std::int64_t{2});
    std::vector<PrgsData> programs(PRGS_NUM);
    for (int i = 0; i < PRGS_NUM; ++i)
        programs[static_cast<std::size_t>(i)].set_datafield_value(programs[0].id_tqtarg,
                                                                  std::int64_t{(i + 1) * 10} * 10000);
    return make_message(QCode_e::DOWNLOADED_DATA_AVAILABLE, std::move(s), std::move(programs));
}

// The disk fails the folder's flush after the file was renamed into place.
int folder_flush_fails(int) {
    // Follows the system call's convention of -1 with the reason in errno. The error box is later
    // compared with the text for EIO, so the two must stay the same.
    errno = EIO;
    return -1;
}

// Each row plays one Download on a rig of its own, with the operator's answer and file path set
// beforehand. It then compares the boxes in their order, the file on disk, the request to the unit
// and the progress window. The request goes out when nothing changed, when the answer is No, or
// when the save succeeded in full; a save that failed or was given up holds the download back.
TEST(GuiTransfer, DownloadAsksFirstOnlyWhenThePcConfigurationChanged) {
    const std::string saved = (test_dir() / "before_download.LMX").string();
    // Nothing here creates the folder "missing", so the save fails before there is a file to
    // rename.
    const std::string nowhere = (test_dir() / "missing" / "before_download.LMX").string();
    const std::string nothing_saved =
        "Nothing saved: the download was not done.\nUse Download in the menu to download from the unit.";
    struct Row {
        const char* what;
        bool change;
        // The unchanged row carries Cancel on purpose: if the question came up after all, the
        // download would be stopped and the row would fail.
        Answer_e answer;
        // An empty path stands for a save dialog left without choosing a file.
        std::string path;  // for the save dialog after Yes
        bool flush_fails;  // the folder's flush, after the rename
        // Titles in the order the boxes open: "Download" is the question, "Export to file" the
        // save dialog, and what follows is the outcome.
        std::vector<std::string> boxes;
        std::string last_message;  // of the last box, when it matters
        bool downloads;
    } rows[] = {
        {"unchanged since start-up", false, ANSWER_CANCEL, "", false, {}, "", true},
        {"changed, Cancel", true, ANSWER_CANCEL, "", false, {"Download"}, "", false},
        {"changed, No", true, ANSWER_NO, "", false, {"Download"}, "", true},
        {"changed, Yes and saved", true, ANSWER_YES, saved, false, {"Download", "Export to file", "Info"}, "", true},
        {"changed, Yes but no file", true, ANSWER_YES, "", false, {"Download", "Export to file", "Info"},
         nothing_saved, false},
        {"changed, Yes, the save fails before the rename", true, ANSWER_YES, nowhere, false,
         {"Download", "Export to file", "Error", "Info"}, nothing_saved, false},
        {"changed, Yes, written but the folder's flush fails", true, ANSWER_YES, saved, true,
         {"Download", "Export to file", "Error", "Info"},
         "The file was written, but it may not be on disk yet: the download was not done.\n"
         "Use Download in the menu to download from the unit.",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Two rows leave this file behind. Without the removal, a later row that expects no file
        // would find the one from an earlier row.
        std::filesystem::remove(saved);
        GuiRig rig;
        rig.connect();
        // Choosing another current program is enough to make the configuration differ from the one
        // at start-up.
        if (row.change) pick(rig.gui->prgs_obj->cbox_pr, "2");
        rig.dialogs.answers = {row.answer};
        rig.dialogs.paths = {row.path};
        // The replacement is set outside the rig and does not go away with it, so it is installed
        // just before the command and reset right after it.
        files::use_system_calls({.fsync_folder = row.flush_fails ? folder_flush_fails : nullptr});
        {
            // The capture ends with this block, so that failure messages from the checks below
            // still reach the console.
            CaptureStdout quiet;  // the chosen path; not the checks' own words below
            invoke("Actions", "Download");
        }
        files::use_system_calls({});
        std::vector<std::string> titles;
        for (const DialogCall& c : rig.dialogs.calls) titles.push_back(c.title);
        EXPECT_EQ(titles, row.boxes);
        if (row.change) {
            EXPECT_EQ(rig.dialogs.calls[0].message,
                      "The settings and programs on the PC will be replaced by the ones of the unit.\n\n"
                      "Save the ones on the PC to a file first?");
        }
        if (!row.last_message.empty()) {
            EXPECT_EQ(rig.dialogs.calls.back().message, row.last_message);
        }
        // Box 0 is the question, 1 the save dialog, 2 the error and 3 the closing info, so the
        // reason for the failure is looked for at index 2.
        if (row.flush_fails) {
            EXPECT_EQ(rig.dialogs.calls[2].message,
                      "Unable to save file!\n" + saved + ": replaced, but the new content may not be on disk yet: " +
                          std::strerror(EIO));
            // The rename had already happened, so the file has its full size even though the save
            // counts as failed and the download was held back.
            EXPECT_EQ(std::filesystem::file_size(saved), config_file::FILE_SIZE) << "the file holds the forms";
        }
        // Checks both directions: the file must be there for the two rows that write it, and must
        // be absent for the rows with an empty path or the missing folder.
        EXPECT_EQ(std::filesystem::exists(saved), row.path == saved);
        EXPECT_EQ(rig.sent_codes(),
                  row.downloads ? std::vector<std::string>{"DOWNLOAD_FROM_UNIT"} : std::vector<std::string>{});
        // The progress window must be open exactly when a request was sent, so a refused download
        // leaves no window behind.
        EXPECT_EQ(toplevel_titled("Download").valid(), row.downloads);
    }
}

// Plays a whole download from the unit's side: the progress counts, then the data. Afterwards the
// program shown, its converted torque, the unit and the language must all come from the message.
TEST(GuiTransfer, DownloadFillsTheFormsAndClosesItsProgress) {
    GuiRig rig;
    rig.connect();
    invoke("Actions", "Download");
    // Reading the sent messages also takes them off the queue, so the request is gone before the
    // unit's side answers.
    rig.sent();
    for (std::int64_t n : {1, 2, 200}) rig.receive(make_message(QCode_e::PROGRESS, n));
    EXPECT_EQ(rig.gui->popup_progress->_value, 200);
    // One short sleep for each progress message: three messages, three entries of 0.02 s.
    EXPECT_EQ(rig.sleeps, (std::vector<double>{0.02, 0.02, 0.02}));

    // Program 17 has a target of 170 cNm. With the unit set to Nm the form divides by 100 and
    // shows 1.7, so number and unit must change together.
    rig.receive(download(17, Units_e::NM));
    EXPECT_FALSE(toplevel_titled("Download").valid());
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Info|Download completed!"});
    GuiPrgs& p = *rig.gui->prgs_obj;
    EXPECT_EQ(p.get_prg_curr(), 17);
    EXPECT_EQ(p._textvar_pr.get(), "17");
    EXPECT_EQ(p._textvar_tqtarg.get(), "1.7") << "170 cNm shown in Nm";
    EXPECT_EQ(rig.gui->settings_obj->_textvar_unit.get(), "Nm");
    EXPECT_EQ(rig.gui->settings_obj->_textvar_lang.get(), rig.gui->settings_obj->language_values[2]);

    // The configuration now differs from the start-up one: the next download asks.
    invoke("Actions", "Download");
    // The first box is the completion notice, the second the new question. The count is asserted
    // because the next check reads index 1.
    ASSERT_EQ(rig.dialogs.calls.size(), 2u);
    EXPECT_EQ(rig.dialogs.calls[1].title, "Download");
}

// 0 and 201 are the nearest values outside the range at either end. The download is still accepted
// as a whole: program 1 is shown with its own 10 cNm, and the replaced number is reported in the
// output, not in an error box.
TEST(GuiTransfer, CurrentProgramOutsideTheListShowsProgramOne) {
    for (std::int64_t n : {0, 201}) {
        SCOPED_TRACE(n);
        GuiRig rig;
        rig.connect();
        // Starts after the connection is made, because the output is compared as a whole and must
        // hold nothing but the message about the program number.
        CaptureStdout out;
        rig.receive(download(n, Units_e::CNM));
        EXPECT_EQ(out.text(),
                  "current program " + std::to_string(n) + " from the unit is outside 1..200: program 1 shown\n");
        EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 1);
        EXPECT_EQ(rig.gui->prgs_obj->_textvar_tqtarg.get(), "10.0");
        EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Info|Download completed!"});
    }
}

// One bad setting must make the whole download fail: the programs in the same message are valid,
// yet none of them may reach the forms.
TEST(GuiTransfer, DownloadTheFormsCannotShowChangesNothing) {
    const std::pair<const char*, int> rows[] = {{"language outside its list", 0}};
    for (const auto& [what, which] : rows) {
        SCOPED_TRACE(what);
        GuiRig rig;
        rig.connect();
        invoke("Actions", "Download");
        Message m = download(17, Units_e::NM);
        // This is a copy, so the changed settings must be put back into the message at the same
        // index.
        SettingsData s = m.get<SettingsData>(1);
        if (which == 0) s.set_datafield_value(s.id_language, std::int64_t{9});
        // A number that is easy to search for: the error box and the output are both checked for
        // it, since a rejected download must not reveal the passcode.
        s.set_datafield_value(s.id_passcode, std::int64_t{43210});
        m.item(1) = MsgItem(std::move(s));
        const std::vector<PrgsData> before = rig.gui->prgs_obj->data_blocks;
        CaptureStdout out;
        rig.receive(std::move(m));
        EXPECT_FALSE(toplevel_titled("Download").valid());
        ASSERT_EQ(rig.dialogs.calls.size(), 1u);
        EXPECT_EQ(rig.dialogs.calls[0].title, "Error");
        EXPECT_EQ(rig.dialogs.calls[0].message.find("43210"), std::string::npos);
        EXPECT_EQ(out.text().find("43210"), std::string::npos);
        // The blocks are unchanged and the current program is still 1, not the 17 from the
        // message, so nothing was taken over before the refusal.
        EXPECT_EQ(rig.gui->prgs_obj->data_blocks, before);
        EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 1);
    }
}

// The values are longer than four digits, shorter than four, and the largest that fits in 32
// unsigned bits. Each must survive the way from the unit through the form's text and back into an
// upload as the same number.
TEST(GuiTransfer, APasscodeOfAnyLengthIsDownloadedShownAndUploadedAsItIs) {
    for (std::int64_t passcode : {12345LL, 7LL, 4294967295LL}) {
        SCOPED_TRACE(passcode);
        GuiRig rig;
        rig.connect();
        invoke("Actions", "Download");
        Message m = download(17, Units_e::NM);
        SettingsData s = m.get<SettingsData>(1);
        s.set_datafield_value(s.id_passcode, passcode);
        m.item(1) = MsgItem(std::move(s));
        CaptureStdout out;
        rig.receive(std::move(m));
        EXPECT_EQ(rig.dialogs.calls.size(), 1u) << "only the end of the download is told";
        EXPECT_EQ(rig.gui->prgs_obj->get_prg_curr(), 17) << "the programs came with it";
        const std::string shown = rig.gui->settings_obj->_textvar_passcode.get();
        // Short passcodes are padded to four digits for display, so 7 reads "0007"; longer ones
        // are shown in full. The padding must not change the number uploaded.
        EXPECT_EQ(shown, passcode == 7 ? "0007" : std::to_string(passcode));
        // The output is read before the upload, so this covers the download. For passcode 7 it
        // means that no digit 7 at all may be printed.
        EXPECT_EQ(out.text().find(std::to_string(passcode)), std::string::npos) << "the passcode is never printed";
        invoke("Actions", "Upload");
        // The Download request was never taken off the queue, so it is in this list too, and the
        // upload is the last message.
        const std::vector<Message> sent = rig.sent();
        ASSERT_FALSE(sent.empty());
        const SettingsData& up = sent.back().get<SettingsData>(1);
        EXPECT_EQ(up.get_datafield_int(up.id_passcode), passcode);
    }
}

TEST(GuiTransfer, UploadSendsCopiesOfTheFormsAsTheyStand) {
    GuiRig rig;
    invoke("Actions", "Upload");
    EXPECT_TRUE(rig.sent().empty()) << "not connected: nothing";
    rig.connect();
    pick(rig.gui->prgs_obj->cbox_pr, "7");
    // Sets the text without any event that would commit it, so the upload itself has to take the
    // value over from the form.
    rig.gui->prgs_obj->_textvar_tqtarg.set("12.5");  // typed, not yet committed
    invoke("Actions", "Upload");
    std::vector<Message> sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    const Message& up = sent[0];
    ASSERT_EQ(up.code, QCode_e::UPLOAD_TO_UNIT);
    // The settings are at index 1 and the 200 programs at 2 to 201, so program n is at n + 1 and
    // program 7 at index 8.
    ASSERT_EQ(up.size(), 202u);
    const SettingsData& s = up.get<SettingsData>(1);
    EXPECT_EQ(s.get_datafield_int(s.id_prgcurr), 7);
    const PrgsData& p7 = up.get<PrgsData>(8);
    // 12.5 cNm x 10000 = 125000.
    EXPECT_EQ(p7.get_datafield_int(p7.id_tqtarg), 125000);
    EXPECT_TRUE(toplevel_titled("Upload").valid());

    // Later edits do not reach what was sent.
    rig.gui->prgs_obj->_textvar_tqtarg.set("30.0");
    // Index 6 is program 7, counted from zero. This writes 30.0 into the form's own block; if the
    // message shared that block, its target would now read 300000.
    rig.gui->prgs_obj->from_wdgs_to_datablock(6);
    EXPECT_EQ(p7.get_datafield_int(p7.id_tqtarg), 125000);

    rig.receive(make_message(QCode_e::PROGRESS, std::int64_t{1}));
    rig.receive(Message(QCode_e::UPLOAD_TO_UNIT_ENDED));
    EXPECT_FALSE(toplevel_titled("Upload").valid());
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Info|Upload completed!"});

    // A refused upload closes its dialog and keeps the link.
    invoke("Actions", "Upload");
    rig.receive(Message(QCode_e::UPLOAD_FORBIDDEN));
    EXPECT_FALSE(toplevel_titled("Upload").valid());
    EXPECT_TRUE(rig.gui->_flag_connected_curr);
}

// The unit's data did not arrive in full, so neither the stored programs nor the text being typed
// may change, and the link counts as closed afterwards.
TEST(GuiTransfer, IncompleteDownloadNamesItsCauseAndKeepsTheForms) {
    GuiRig rig;
    rig.connect();
    const std::vector<PrgsData> before = rig.gui->prgs_obj->data_blocks;
    invoke("Actions", "Download");
    // This also empties the queue, so the last check of the test sees just what the second
    // Download sends.
    EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{"DOWNLOAD_FROM_UNIT"});
    // Typed but not committed: the text must stay 33.0 while the stored blocks still equal the
    // earlier copy.
    rig.gui->prgs_obj->_textvar_tqtarg.set("33.0");  // typed while the download runs
    rig.receive(make_message(QCode_e::PROGRESS, std::int64_t{200}));
    // The number in the box is the missing count carried by this message, 199, whatever the
    // progress before it said.
    rig.receive(make_message(QCode_e::DOWNLOAD_INCOMPLETE, std::string("127.0.0.1"), std::int64_t{199}));
    EXPECT_FALSE(toplevel_titled("Download").valid());
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Error|Download incomplete: 199 of 200 programs did not "
                                                           "arrive.\nNothing was used; the connection was closed."});
    EXPECT_EQ(rig.gui->prgs_obj->data_blocks, before);
    EXPECT_EQ(rig.gui->prgs_obj->_textvar_tqtarg.get(), "33.0");
    EXPECT_FALSE(rig.gui->_flag_connected_curr) << "the worker closed the link";
    invoke("Actions", "Download");
    EXPECT_TRUE(rig.sent().empty());
}

TEST(GuiTransfer, UploadThatCannotCommitTheFormsSaysWhichFieldAndSendsNothing) {
    struct Row {
        const char* what;
        // A pointer to member lets each row name the form field it spoils.
        tk::StringVar GuiPrgs::*field;
        // The second row's text is the digit 1 followed by the letter O, which looks like 10 but
        // is no number.
        const char* typed;
        const char* box;
    } rows[] = {
        {"time above its cap", &GuiPrgs::_textvar_trigger_delay, "70",
         "Error|Unable to upload!\nTRIGGER DELAY: is above 10.0 s"},
        {"torque that is no number", &GuiPrgs::_textvar_tqtarg, "1O",
         "Error|Unable to upload!\nTORQUE TARGET: is not a number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GuiRig rig;
        rig.connect();
        ((*rig.gui->prgs_obj).*r.field).set(r.typed);
        CaptureStdout out;
        invoke("Actions", "Upload");
        EXPECT_TRUE(rig.sent().empty());
        EXPECT_FALSE(toplevel_titled("Upload").valid());
        EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{r.box});
        // The refusal has to arrive as a box naming the field, not as an error that escaped from
        // the menu command.
        EXPECT_EQ(out.text().find("Error in callback"), std::string::npos) << out.text();
        EXPECT_TRUE(rig.gui->_flag_connected_curr);
    }
}

TEST(GuiTransfer, LinkLostDuringADownloadClosesTheDialogAndKeepsTheForms) {
    GuiRig rig;
    rig.connect();
    invoke("Actions", "Download");
    // Carries the address alone and no state of the transfer, so the box has a single line and
    // says nothing of how many programs arrived.
    rig.receive(make_message(QCode_e::CONNECTION_FAILED, std::string("127.0.0.1")));
    EXPECT_FALSE(toplevel_titled("Download").valid());
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Error|Failed to connect to 127.0.0.1!"});
    invoke("Actions", "Download");
    // The queue was not read in between, so one entry for two commands shows that the second sent
    // nothing without a link.
    EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{"DOWNLOAD_FROM_UNIT"}) << "only the first";
}

TEST(GuiTransfer, ADisconnectBeforeAnAskedTransferBeganIsItsOutcomeAndFreesTheNext) {
    struct Row {
        const char* command;
        // When this is 0 the text says the transfer never started, and for an upload that nothing
        // was sent. When it is 1 the unit may already hold part of an upload.
        std::int64_t began;  // its request reached the unit
        std::string line;
    } rows[] = {
        {"Download", 1, "Download incomplete: the link was closed after 0 of 200 programs. Nothing was used."},
        {"Upload", 1,
         "Upload incomplete: the link was closed at program 1 of 200. The unit may hold part of this upload: "
         "upload again."},
        {"Download", 0, "Download not started: the link was closed before it began. Nothing was used."},
        {"Upload", 0, "Upload not started: the link was closed before it began. Nothing was sent to the unit."},
    };
    for (const auto& [command, began, line] : rows) {
        SCOPED_TRACE(std::string(command) + (began ? ", began" : ", never began"));
        GuiRig rig;
        rig.connect();
        invoke("Actions", command);
        const QCode_e code = std::string(command) == "Download" ? QCode_e::DOWNLOAD_FROM_UNIT : QCode_e::UPLOAD_TO_UNIT;
        EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{qcode_name(code)});
        // The items are the transfer, the programs done and whether it began. With 0 done, a
        // download reads "after 0 of 200" while an upload names the program it stopped at, 0 + 1 =
        // 1.
        rig.receive(make_message(QCode_e::DISCONNECTED, std::int64_t{code}, std::int64_t{0}, began));
        EXPECT_FALSE(toplevel_titled(command).valid());
        EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Error|Disconnected!\n" + line});
        // The disconnect ended the link, and without a new one the next command would send nothing
        // for that reason alone.
        rig.connect();
        invoke("Actions", command);
        EXPECT_EQ(rig.sent_codes(), std::vector<std::string>{qcode_name(code)}) << "not refused";
    }
}

// Whatever ends a transfer, the next one may start: Download, Upload and
// Import are refused as "under way" only while it runs. Where the outcome
// also ends the link, Download and Upload wait for the next connection and
// only Import can show it.
TEST(GuiTransfer, EveryOutcomeOfATransferFreesTheNextCommand) {
    const auto refused = [] {
        Message m = download(17, Units_e::NM);
        SettingsData s = m.get<SettingsData>(1);
        s.set_datafield_value(s.id_language, std::int64_t{9});
        m.item(1) = MsgItem(std::move(s));
        return m;
    };
    // As the worker sends it: the transfer, how far it came, and that its request reached the unit.
    const auto cut = [](QCode_e end, QCode_e transfer) {
        // A lost connection carries the address first, a disconnect does not, so the three items
        // are appended behind whatever is there. With 66 programs done, a download reads "after
        // 66" and an upload "at program 67".
        Message m = end == QCode_e::CONNECTION_FAILED ? make_message(end, std::string("127.0.0.1")) : Message(end);
        m.payload.emplace_back(std::int64_t{transfer});
        m.payload.emplace_back(std::int64_t{66});
        m.payload.emplace_back(std::int64_t{1});
        return m;
    };
    constexpr QCode_e DOWN = QCode_e::DOWNLOAD_FROM_UNIT, UP = QCode_e::UPLOAD_TO_UNIT;
    struct Row {
        const char* what;
        const char* transfer;  // the command that began it
        Message outcome;
        std::string box;  // the outcome's box begins so
        // Decides what the next transfer command is expected to send: its own request, or nothing
        // because there is no link.
        bool keeps_link;
    };
    const Row rows[] = {
        {"download completed", "Download", download(17, Units_e::NM), "Info|Download completed!", true},
        {"download not used", "Download", refused(), "Error|Download not used: ", true},
        {"download incomplete", "Download",
         make_message(QCode_e::DOWNLOAD_INCOMPLETE, std::string("127.0.0.1"), std::int64_t{199}),
         "Error|Download incomplete: 199 of 200", false},
        {"download not ready", "Download", Message(QCode_e::DOWNLOAD_NOT_READY), "Error|Operation not ready!", false},
        {"upload completed", "Upload", Message(QCode_e::UPLOAD_TO_UNIT_ENDED), "Info|Upload completed!", true},
        {"upload forbidden", "Upload", Message(QCode_e::UPLOAD_FORBIDDEN), "Error|Upload forbidden!", true},
        {"link lost during a download", "Download", cut(QCode_e::CONNECTION_FAILED, DOWN),
         "Error|Failed to connect to 127.0.0.1!\nDownload incomplete: the link was lost after 66", false},
        {"link lost during an upload", "Upload", cut(QCode_e::CONNECTION_FAILED, UP),
         "Error|Failed to connect to 127.0.0.1!\nUpload incomplete: the link was lost at program 67", false},
        {"link closed during a download", "Download", cut(QCode_e::DISCONNECTED, DOWN),
         "Error|Disconnected!\nDownload incomplete: the link was closed after 66", false},
        {"link closed during an upload", "Upload", cut(QCode_e::DISCONNECTED, UP),
         "Error|Disconnected!\nUpload incomplete: the link was closed at program 67", false},
    };
    for (const Row& row : rows) {
        // A rig for each transfer command: the first not refused begins one.
        for (const std::string next : {"Download", "Upload"}) {
            SCOPED_TRACE(std::string(row.what) + ", then Import and " + next);
            GuiRig rig;
            rig.connect();
            invoke("Actions", row.transfer);
            // Checks that the transfer really began, and takes its request off the queue.
            ASSERT_EQ(rig.sent().size(), 1u) << row.transfer << " began";
            {
                CaptureStdout quiet;
                rig.receive(row.outcome);
            }
            EXPECT_FALSE(toplevel_titled(row.transfer).valid()) << "its progress box is gone";
            ASSERT_EQ(rig.dialogs.calls.size(), 1u);
            // Searching backwards from position 0 can match at the very start alone, so this tests
            // that the box begins with the expected text.
            EXPECT_EQ(boxes(rig.dialogs)[0].rfind(row.box, 0), 0u) << boxes(rig.dialogs)[0];
            // Requests and boxes so far are dropped, so the checks below see just what the next
            // commands cause.
            rig.sent();
            rig.dialogs.calls.clear();

            // An import refused as under way would not get as far as its file dialog, so the
            // dialog itself is the proof.
            invoke("Configuration", "Import from file");
            EXPECT_EQ(rig.dialogs.of_kind(DLG_OPEN_FILE).size(), 1u) << "the file is asked for";
            // Should the forms have changed, the download's question is
            // answered: not saved first.
            rig.dialogs.answers = {ANSWER_NO};
            invoke("Actions", next);
            for (const DialogCall& c : rig.dialogs.calls)
                EXPECT_EQ(c.message.find("under way"), std::string::npos) << c.title << "|" << c.message;
            const QCode_e code = next == "Download" ? QCode_e::DOWNLOAD_FROM_UNIT : QCode_e::UPLOAD_TO_UNIT;
            EXPECT_EQ(rig.sent_codes(),
                      row.keeps_link ? std::vector<std::string>{qcode_name(code)} : std::vector<std::string>{});
        }
    }
}

}  // namespace
