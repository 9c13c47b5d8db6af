// The main window's menus, its processing pass and the connection flow.
#include <gtest/gtest.h>

#include "tests/app/GuiRig.h"

using namespace apptest;

namespace {

// Menu contents are read back from Tk itself, and whole lists are compared, so a missing, extra or
// reordered entry fails just as a wrong label does.
TEST(Gui, MenusReadAsDesignedAndSwitchesStartOff) {
    GuiRig rig;
    const tk::Widget bar(tk::Widget::root().cget_str("-menu"));
    // A menu bar is itself a Tk menu, so the helper that lists a menu's entries also lists the
    // bar's cascades.
    EXPECT_EQ(entries_of(bar), (std::vector<std::string>{"Actions", "Configuration", "Reports", "Other"}));
    // Labels are compared exactly, including the trailing spaces of the two switch entries. A test
    // that clicks one of them through invoke() has to give the same spaces.
    const std::pair<const char*, std::vector<std::string>> menus[] = {
        {"Actions", {"Connect", "Download", "Upload", "Disconnect", "-", "Exit"}},
        {"Configuration", {"Export to file", "Import from file"}},
        {"Reports",
         {"Save last report", "Save all reports", "Save last report's timeseries", "Save all reports' timeseries",
          "Autosave last report   ", "-", "Delete"}},
        {"Other", {"Autopaste torque value   "}},
    };
    for (const auto& [label, want] : menus) {
        SCOPED_TRACE(label);
        const tk::Widget m = menu_of(label);
        EXPECT_EQ(entries_of(m), want);
        EXPECT_EQ(m.cget_str("-tearoff"), "0");
        for (std::size_t i = 0; i < want.size(); ++i) {
            // Tk separators have no -font option, so asking one for its font would be an error
            // instead of an empty answer.
            if (want[i] != "-") {
                EXPECT_EQ(m.call({"entrycget", static_cast<int>(i), "-font"}).str(), "Calibri 10");
            }
        }
    }
    const std::pair<tk::Widget, int> switches[] = {{rig.gui->report_menu, rig.gui->report_menu_autosave_entry_idx},
                                                   {rig.gui->other_menu, rig.gui->other_menu_autopaste_entry_idx}};
    for (const auto& [menu, idx] : switches) {
        // Tk hands back an image option as the image's name, so names are compared here, not image
        // objects.
        EXPECT_EQ(menu.call({"entrycget", idx, "-image"}).str(), rig.gui->off_toggle_img.name());
        EXPECT_EQ(menu.call({"entrycget", idx, "-compound"}).str(), "right");
    }
    // The stored indexes count from 0 and include separators. Autosave follows the four Save
    // entries, which gives 4, and an entry inserted above it must move this index too.
    EXPECT_EQ(rig.gui->report_menu_autosave_entry_idx, 4);
    EXPECT_EQ(rig.gui->other_menu_autopaste_entry_idx, 0);
}

TEST(Gui, HandlerTableNamesEachCodeOnceInItsOrder) {
    GuiRig rig;
    using Q = QCode_e;
    // Order matters as well as content: the checks by position further down rely on it, with
    // DOWNLOAD_NOT_READY at 11 and INCOMPATIBLE_FW_MINOR at 15.
    const std::vector<QCode_e> want = {Q::NONE,
                                       Q::CONNECTED,
                                       Q::CONNECTION_FAILED,
                                       Q::DISCONNECTED,
                                       Q::PROGRESS,
                                       Q::DOWNLOADED_DATA_AVAILABLE,
                                       Q::APPEND_TQ_MIN_AND_MAX,
                                       Q::APPEND_SAMPLES,
                                       Q::APPEND_TABLE_DATA,
                                       Q::UPLOAD_TO_UNIT_ENDED,
                                       Q::UPLOAD_FORBIDDEN,
                                       Q::DOWNLOAD_NOT_READY,
                                       Q::UPLOAD_NOT_READY,
                                       Q::RESET_SCREW_FROM_UNIT,
                                       Q::RESET_PRG_FROM_UNIT,
                                       Q::INCOMPATIBLE_FW_MINOR,
                                       Q::INCOMPATIBLE_FW_MAJOR,
                                       Q::UNKNOWN_UNIT,
                                       Q::TQ_MAX_AS_STR,
                                       Q::DOWNLOAD_INCOMPLETE};
    std::vector<QCode_e> codes;
    for (const auto& [code, handler] : rig.gui->_codes_funcs) {
        codes.push_back(code);
        // Comparing the two conditions checks both directions: NONE must have no handler, and any
        // other code in the table must have one.
        EXPECT_EQ(handler == nullptr, code == Q::NONE) << qcode_name(code);
    }
    // Equality of the full lists also rules out duplicates, since a code listed twice would make
    // the table longer than the expected one.
    EXPECT_EQ(codes, want);
    const auto& t = rig.gui->_codes_funcs;
    EXPECT_EQ(t[11].second, t[12].second) << "both not-ready codes, one handler";
    EXPECT_EQ(t[15].second, t[16].second) << "the three refusals, one handler";
    EXPECT_EQ(t[16].second, t[17].second);
}

// What each code does to a main window that is connected, seen from outside.
TEST(Gui, EachCodeReachesItsHandler) {
    // Expected boxes use the "title|text" form of the boxes() helper, and expected messages are
    // the code names that sent_codes() returns.
    struct Row {
        const char* what;
        Message msg;
        std::vector<std::string> boxes;
        std::vector<std::string> sent;
        // The two not-ready codes clear the connected flag at once, while the firmware and
        // unknown-unit refusals send DISCONNECT and leave it set. The link stays marked as up
        // there until DISCONNECTED arrives.
        bool connected_after;
    } rows[] = {
        {"link failed", make_message(QCode_e::CONNECTION_FAILED, std::string("10.0.0.9")),
         {"Error|Failed to connect to 10.0.0.9!"}, {}, false},
        {"disconnected", Message(QCode_e::DISCONNECTED), {"Info|Disconnected!"}, {}, false},
        {"upload ended", Message(QCode_e::UPLOAD_TO_UNIT_ENDED), {"Info|Upload completed!"}, {}, true},
        {"upload forbidden", Message(QCode_e::UPLOAD_FORBIDDEN), {"Error|Upload forbidden!"}, {}, true},
        {"download not ready", Message(QCode_e::DOWNLOAD_NOT_READY), {"Error|Operation not ready!"},
         {"DISCONNECT"}, false},
        {"upload not ready", Message(QCode_e::UPLOAD_NOT_READY), {"Error|Operation not ready!"}, {"DISCONNECT"},
         false},
        {"unknown unit", Message(QCode_e::UNKNOWN_UNIT), {"Error|Unknown unit connected!"}, {"DISCONNECT"}, true},
        {"firmware minor", make_message(QCode_e::INCOMPATIBLE_FW_MINOR, std::string("0H.00.21")),
         {"Error|Incompatible firmware version detected on Calvex controller.\nThis version of Marvane requires "
          "firmware versions >= 0H.00.21."},
         {"DISCONNECT"},
         true},
        {"firmware major", make_message(QCode_e::INCOMPATIBLE_FW_MAJOR, std::string("0H.00.21")),
         {"Error|Incompatible firmware version detected on Calvex controller.\nThis version of Marvane requires "
          "firmware revision >=0H"},
         {"DISCONNECT"},
         true},
        {"progress without a dialog", make_message(QCode_e::PROGRESS, std::int64_t{3}), {}, {}, true},
        {"a code without a handler", make_message(QCode_e::CONNECT, std::string("x")), {}, {}, true},
        {"NONE", Message(QCode_e::NONE), {}, {}, true},
        {"a value outside the codes", Message(static_cast<QCode_e>(99)), {}, {}, true},
    };
    // The reference is not const because each row's message is moved into the queue. It must not
    // be read again after receive().
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new rig for each row keeps a cleared connected flag or a recorded box from leaking
        // into the next one.
        GuiRig rig;
        rig.connect();
        // Capturing starts after connect(), so only output caused by the row's own message counts.
        CaptureStdout out;
        rig.receive(std::move(row.msg));
        EXPECT_EQ(boxes(rig.dialogs), row.boxes);
        EXPECT_EQ(rig.sent_codes(), row.sent);
        EXPECT_EQ(rig.gui->_flag_connected_curr, row.connected_after);
        // A handler that throws makes the pass print a line, so empty output also shows that none
        // did, and that codes without a handler are passed over silently.
        EXPECT_EQ(out.text(), "");
    }
}

TEST(Gui, FailingHandlerCostsNoOtherMessageNorTheNextPass) {
    GuiRig rig;
    rig.connect();
    CaptureStdout out;
    rig.g_queue.put(Message(QCode_e::CONNECTION_FAILED));  // its address is missing: the handler throws
    rig.g_queue.put(Message(QCode_e::UPLOAD_FORBIDDEN));
    rig.g_queue.put(Message(static_cast<QCode_e>(42)));
    rig.g_queue.put(make_message(QCode_e::CONNECTION_FAILED, std::string("10.0.0.9")));
    // A single pass has to take all four messages: the failing one, a good one, a code outside the
    // enum and another good one.
    rig.gui->process();
    EXPECT_EQ(boxes(rig.dialogs),
              (std::vector<std::string>{"Error|Upload forbidden!", "Error|Failed to connect to 10.0.0.9!"}));
    const std::string text = out.text();
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test. The exception's own text after the prefix is left open.
    EXPECT_EQ(text.rfind("gui process QCode_e.CONNECTION_FAILED exception: ", 0), 0u) << text;
    // One newline means one report: the unknown code 42 adds no line of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(rig.g_queue.empty());

    // The flag is checked here and not a box, because the second CONNECTION_FAILED already left
    // the window unconnected, and DISCONNECTED shows no box in that state.
    rig.receive(Message(QCode_e::DISCONNECTED));
    EXPECT_TRUE(rig.gui->_flag_disconnection_happened) << "the next pass handles messages as before";
}

TEST(Gui, ConnectOpensTheDialogAndSendsWhatIsTyped) {
    GuiRig rig;
    invoke("Actions", "Connect");
    EXPECT_EQ(rig.connect_calls, 1);
    // Reading the sent messages also empties the queue, so each later look sees only what the
    // steps in between have added.
    std::vector<Message> sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, QCode_e::WORKER_SLEEP);
    EXPECT_EQ(sent[0].get_real(1), 1.0);

    ASSERT_TRUE(toplevel_titled("Connect to:").valid());
    const tk::Widget entry = rig.gui->popup_connect->entry_ip;
    // Whatever the entry already holds is removed first, otherwise the typed address would be
    // joined to it.
    entry.call({"delete", 0, "end"});
    entry.call({"insert", 0, " 127.0.0.1 "});
    rig.gui->popup_connect->btn_connect.call({"invoke"});
    // Pending Tk events are run before looking, so that the closing of the dialog has taken effect
    // when its title is searched for.
    tk::test::pump();
    sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, QCode_e::CONNECT);
    EXPECT_EQ(sent[0].get<std::string>(1), " 127.0.0.1 ") << "the text goes as typed";
    EXPECT_FALSE(toplevel_titled("Connect to:").valid());

    // Closed with its close box: the worker started for it is stopped.
    invoke("Actions", "Connect");
    // Drops the messages sent on opening the dialog a second time, so that the check after closing
    // sees WORKER_STOP alone.
    rig.sent();
    const tk::Widget top = toplevel_titled("Connect to:");
    ASSERT_TRUE(top.valid());
    tk::test::request_close(top);
    tk::test::pump();
    EXPECT_EQ(rig.sent_codes(), (std::vector<std::string>{"WORKER_STOP"}));
    EXPECT_EQ(rig.connect_calls, 2);

    // While connected, Connect does nothing at all.
    rig.connect();
    invoke("Actions", "Connect");
    EXPECT_EQ(rig.connect_calls, 2);
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_FALSE(toplevel_titled("Connect to:").valid());
}

TEST(Gui, ConnectedCopiesTheToolAndReadsTheFirmware) {
    // The rows set the boundary for result info between 0H.00.21 and 0H.00.22. With 0H.01.00 the
    // middle part outranks the last one, as 00 is below 22 and the answer is still yes. A version
    // with a part missing or not numeric counts as no and is reported on the console.
    struct Row {
        const char* fw;
        bool result_info;
        bool console_line;
    } rows[] = {{"0H.00.21", false, false}, {"0H.00.22", true, false}, {"0H.01.00", true, false},
                {"0H", false, true},        {"0H.x.22", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fw);
        GuiRig rig;
        SettingsData unit;
        unit.set_datafield_value(unit.id_unit_fwversion, std::string(row.fw));
        unit.set_datafield_value(unit.id_td_modelstring, std::string("TD-MODEL"));
        unit.set_datafield_value(unit.id_td_serial, std::string("SN0001"));
        unit.set_datafield_value(unit.id_td_errcycles, std::int64_t{12});
        // Torque fields hold ten-thousandths: 150 * 10000 = 1500000 is stored, and the panel is
        // expected to read "150.0".
        unit.set_datafield_value(unit.id_td_fatc_Tq_2, std::int64_t{150} * 10000);
        unit.set_datafield_value(unit.id_td_fatc_AD_2, std::int64_t{4095});
        unit.set_datafield_value(unit.id_unit, std::int64_t{3});  // not the tool's: stays the PC's
        CaptureStdout out;
        // The message is delivered directly and not through rig.connect(), which would clear the
        // offer box and the sent messages checked below and would use its own unit data.
        rig.receive(make_message(QCode_e::CONNECTED, std::string("10.0.0.7"), unit));
        EXPECT_EQ(rig.gui->_unit_sends_result_info, row.result_info);
        EXPECT_EQ(out.text().rfind("unit fw version: ", 0) == 0, row.console_line) << out.text();
        EXPECT_TRUE(rig.gui->_flag_connected_curr);

        GuiSettings& s = *rig.gui->settings_obj;
        EXPECT_EQ(s._textvar_model.get(), "TD-MODEL");
        EXPECT_EQ(s._textvar_serialnum.get(), "SN0001");
        EXPECT_EQ(s._textvar_cycles.get(), "12");
        EXPECT_EQ(s._textvars_fatc_tq[2].get(), "150.0");
        EXPECT_EQ(s._textvars_fatc_adc[2].get(), "4095");
        // The unit's data says 3, yet the selector must stay at 0: connecting takes over the
        // tool's fields, not the display unit chosen on the PC.
        EXPECT_EQ(s.get_current_unit(), 0);
        EXPECT_EQ(boxes(rig.dialogs),
                  (std::vector<std::string>{
                      "Connected|Connected to 10.0.0.7 !\n\nDownload the settings and programs from the unit?"}));
        EXPECT_TRUE(rig.sent().empty()) << "No to the offer: nothing is asked of the unit";
    }
}

TEST(Gui, DisconnectAndExit) {
    GuiRig rig;
    // One capture spans the whole test, and its text is compared once at the end.
    CaptureStdout out;
    invoke("Actions", "Disconnect");
    EXPECT_TRUE(rig.sent().empty()) << "not connected: nothing";
    rig.connect();
    invoke("Actions", "Disconnect");
    EXPECT_EQ(rig.sent_codes(), (std::vector<std::string>{"DISCONNECT"}));
    EXPECT_TRUE(rig.gui->_flag_connected_curr) << "connected until the worker says otherwise";
    rig.receive(Message(QCode_e::DISCONNECTED));
    EXPECT_EQ(boxes(rig.dialogs), (std::vector<std::string>{"Info|Disconnected!"}));
    // Boxes are not cleared between the two messages, so a count that stays at 1 shows that the
    // second one added nothing.
    rig.receive(Message(QCode_e::DISCONNECTED));
    EXPECT_EQ(rig.dialogs.calls.size(), 1u) << "not connected: no second box";

    invoke("Actions", "Exit");
    // Exit goes through the rig's recording service, so the test process lives on and the code 0
    // can be checked.
    EXPECT_EQ(rig.exits, std::vector<int>{0});
    // Disconnect was clicked twice but is printed once, so the click made while unconnected leaves
    // no trace on the console either.
    EXPECT_EQ(out.text(), "Disconnect\nexit\n");
    EXPECT_TRUE(rig.sent().empty()) << "Exit sends no stop";
}

}  // namespace

namespace {

// Every text the actual-torque display's canvas shows now.
std::vector<std::string> display_texts(const Gui& gui) {
    std::vector<std::string> out;
    // Widgets still to visit are kept on a stack, starting with the display frame, so canvases are
    // found at any depth without recursion.
    std::vector<tk::Widget> todo{gui.actual_display_frame};
    while (!todo.empty()) {
        const tk::Widget w = todo.back();
        todo.pop_back();
        // Children are queued before the class check, because the frames that hold the canvases
        // are themselves skipped by it.
        for (const tk::Obj& c : tk::call({"winfo", "children", w}).to_list()) todo.emplace_back(c.str());
        if (tk::winfo("class", w).str() != "Canvas") continue;
        // A canvas lists items of every kind, and only those of type text are asked for their
        // -text option.
        for (const tk::Obj& id : w.call({"find", "all"}).to_list())
            if (w.call({"type", id}).str() == "text") out.push_back(w.call({"itemcget", id, "-text"}).str());
    }
    return out;
}

TEST(Gui, PassShowsThePeakSoFarOnlyForAPeakProgramWhileConnected) {
    // Each row after the first changes one condition of the case that shows the peak, so a failure
    // points to the condition that was ignored.
    struct Row {
        const char* what;
        bool connected;
        int global_mode, prg_mode;
        bool shows_peak;
    } rows[] = {
        {"torque target, peak program", true, Gui::GLOBAL_MODE_TARGET, Gui::PRG_MODE_PEAK, true},
        {"not connected", false, Gui::GLOBAL_MODE_TARGET, Gui::PRG_MODE_PEAK, false},
        {"free run", true, Gui::GLOBAL_MODE_FREERUN, Gui::PRG_MODE_PEAK, false},
        {"track program", true, Gui::GLOBAL_MODE_TARGET, Gui::PRG_MODE_TRACK, false},
        {"first-peak program", true, Gui::GLOBAL_MODE_TARGET, Gui::PRG_MODE_FIRST_PEAK, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GuiRig rig;
        if (row.connected) rig.connect();
        // Modes and peak are set after connecting, so nothing done on connection can overwrite
        // them.
        rig.gui->_global_mode = row.global_mode;
        rig.gui->_prg_mode = row.prg_mode;
        rig.gui->acq_chart_obj->_tq_peak = 12.34;  // as the unit's peak text would set it
        // No message is waiting at this point: drawing the peak belongs to the pass itself and not
        // to a handler.
        rig.gui->process();
        tk::test::pump();
        const std::vector<std::string> texts = display_texts(*rig.gui);
        // Looking for the number inside each text keeps the check independent of what is written
        // around it.
        const bool shown = std::any_of(texts.begin(), texts.end(),
                                       [](const std::string& t) { return t.find("12.34") != std::string::npos; });
        EXPECT_EQ(shown, row.shows_peak);
    }
}

// A file dialog from a menu waits: a handler's box or dialog could not open
// over it, so the worker's messages wait for its answer, and the live chart
// is still drawn.
TEST(Gui, AFileDialogUpHoldsTheMessagesUntilItIsAnswered) {
    GuiRig rig;
    rig.connect();
    rig.gui->_global_mode = Gui::GLOBAL_MODE_TARGET;
    rig.gui->_prg_mode = Gui::PRG_MODE_PEAK;
    rig.gui->acq_chart_obj->_tq_peak = 12.34;
    rig.dialogs.file_dialog_up = true;
    rig.receive(make_message(QCode_e::CONNECTION_FAILED, std::string("10.0.0.9")));
    // receive() has already run one pass, and this second one shows that the message is kept for
    // as long as the dialog is up, not just skipped once.
    rig.gui->process();
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{});
    EXPECT_EQ(rig.g_queue.qsize(), 1u) << "the message waits";
    // Handling CONNECTION_FAILED would have cleared this flag, so its staying set confirms that
    // the handler has not run.
    EXPECT_TRUE(rig.gui->_flag_connected_curr);
    tk::test::pump();
    const std::vector<std::string> texts = display_texts(*rig.gui);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("12.34") != std::string::npos; }))
        << "the pass still draws";

    rig.dialogs.file_dialog_up = false;
    // Nothing is put in the queue again: the held message itself must be handled by the first pass
    // after the answer.
    rig.gui->process();
    EXPECT_EQ(boxes(rig.dialogs), std::vector<std::string>{"Error|Failed to connect to 10.0.0.9!"});
    EXPECT_TRUE(rig.g_queue.empty());
}

// The settings panel's unit selector drives the program form through the main
// window: its torques are converted and its unit labels follow the selector.
TEST(Gui, UnitSelectorConvertsTheProgramFormAndRelabelsIt) {
    // A refused change must leave everything as it was: the target stays empty, the labels stay at
    // cNm, and one box names the field that could not be converted.
    struct Row {
        const char* what;
        const char* typed_target;  // nullptr: the target as loaded
        const char* target_after;
        const char* labels_after;
        std::vector<std::string> boxes;
    } rows[] = {
        {"Nm converts", nullptr, "0.2", "Nm", {}},
        {"an emptied target refuses the unit",
         "",
         "",
         "cNm",
         {"Unit|The display unit stays cNm.\nTORQUE TARGET: is not a number"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GuiRig rig;
        GuiPrgs& form = *rig.gui->prgs_obj;
        // The expected results rest on this starting value: 20.0 cNm is 0.2 Nm, as 100 cNm make 1
        // Nm. The test stops here if the form loads anything else.
        ASSERT_EQ(form._textvar_tqtarg.get(), "20.0");
        // A null pointer leaves the loaded target alone, whereas an empty string is a real input
        // that clears the field.
        if (r.typed_target) form._textvar_tqtarg.set(r.typed_target);
        const tk::Widget selector = rig.gui->settings_obj->cbox_unit._wdg;
        // Setting a combobox from code does not raise its selection event, so the event is
        // generated by hand to act as the operator's choice.
        selector.call({"set", "Nm"});
        tk::event_generate(selector, "<<ComboboxSelected>>");
        tk::test::pump();
        EXPECT_EQ(form._textvar_tqtarg.get(), r.target_after);
        // Each label takes its text from a Tcl variable, and "set" with only the variable's name
        // returns its value, so this reads what the label displays.
        for (const tk::Widget& label :
             {form.tqtarg_lbl_unit, form.tqmin_lbl_unit, form.tqmax_lbl_unit, form.trigger_lbl_unit})
            EXPECT_EQ(tk::call({"set", label.cget("-textvariable")}).str(), r.labels_after) << label.path();
        EXPECT_EQ(boxes(rig.dialogs), r.boxes);
    }
}

}  // namespace
