#pragma once
// The main window on the test process's root window, with the dialog double,
// recorded exits and pauses, and the operator's hands on its menus.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Gui.h"
#include "records/Codes.h"
#include "tests/support/tk/TkTest.h"
#include "tk/Call.h"
#include "tk/Functions.h"
#include "tk/Widget.h"
#include "widgets/RecordingDialogs.h"

namespace apptest {

// Collects what the code under test prints on standard output, from its
// construction to the first text().
class CaptureStdout {
public:
    CaptureStdout() { testing::internal::CaptureStdout(); }
    ~CaptureStdout() { text(); }
    const std::string& text() {
        if (!_done) _text = testing::internal::GetCapturedStdout();
        _done = true;
        return _text;
    }

private:
    bool _done = false;
    std::string _text;
};

// The menu of the menu bar whose cascade reads `label`.
inline tk::Widget menu_of(const std::string& label) {
    const tk::Widget bar(tk::Widget::root().cget_str("-menu"));
    const int last = bar.call({"index", "end"}).to_int();
    for (int i = 0; i <= last; ++i)
        if (bar.call({"type", i}).str() == "cascade" && bar.call({"entrycget", i, "-label"}).str() == label)
            return tk::Widget(bar.call({"entrycget", i, "-menu"}).str());
    ADD_FAILURE() << "no menu " << label;
    return {};
}

// The labels of a menu's entries, "-" for a separator.
inline std::vector<std::string> entries_of(const tk::Widget& menu) {
    std::vector<std::string> out;
    const int last = menu.call({"index", "end"}).to_int();
    for (int i = 0; i <= last; ++i)
        out.push_back(menu.call({"type", i}).str() == "separator" ? "-" : menu.call({"entrycget", i, "-label"}).str());
    return out;
}

// Clicks menu > entry.
inline void invoke(const std::string& menu, const std::string& entry) {
    const tk::Widget m = menu_of(menu);
    const std::vector<std::string> labels = entries_of(m);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == entry) {
            m.call({"invoke", static_cast<int>(i)});
            return;
        }
    ADD_FAILURE() << "no entry " << entry << " in " << menu;
}

// Actions > Connect, the address typed into the connection dialog and submitted.
inline void connect_through_dialog(const Gui& gui, const std::string& address) {
    invoke("Actions", "Connect");
    ASSERT_TRUE(gui.popup_connect);
    const tk::Widget entry = gui.popup_connect->entry_ip;
    entry.call({"delete", 0, "end"});
    entry.call({"insert", 0, address});
    gui.popup_connect->btn_connect.call({"invoke"});
}

// A toplevel whose title reads `title`, or an invalid widget.
inline tk::Widget toplevel_titled(const std::string& title) {
    for (const tk::Obj& child : tk::call({"winfo", "children", "."}).to_list()) {
        const tk::Widget w(child.str());
        if (tk::winfo("class", w).str() == "Toplevel" && tk::wm({"title", w}).str() == title) return w;
    }
    return {};
}

// The boxes shown, one "title|text" each.
inline std::vector<std::string> boxes(const RecordingDialogs& d) {
    std::vector<std::string> out;
    for (const DialogCall& c : d.calls) out.push_back(c.title + "|" + c.message);
    return out;
}

struct GuiRig {
    MessageQueue g_queue;
    MessageQueue w_queue;
    RecordingDialogs dialogs;
    std::vector<int> exits;
    std::vector<double> sleeps;
    int connect_calls = 0;
    std::unique_ptr<Gui> gui;

    // clock: the dates of result rows and reports; null: the system clock.
    explicit GuiRig(const Clock* clock = nullptr) {
        gui = std::make_unique<Gui>(tk::Widget::root(), &g_queue, &w_queue,
                                    GuiServices{.dialogs = &dialogs,
                                                .exit_process = [this](int code) { exits.push_back(code); },
                                                .sleep = [this](double s) { sleeps.push_back(s); },
                                                .clock = clock});
        gui->set_call_connect_cb([this] { ++connect_calls; });
        tk::test::pump();
    }
    ~GuiRig() {
        gui.reset();
        tk::test::pump();
    }

    // The worker reports `m`; one processing pass takes it.
    void receive(Message m) {
        g_queue.put(std::move(m));
        gui->process();
    }
    // Everything the main window has put on w_queue since the last call.
    std::vector<Message> sent() {
        std::vector<Message> out;
        while (auto m = w_queue.get_nowait()) out.push_back(std::move(*m));
        return out;
    }
    std::vector<std::string> sent_codes() {
        std::vector<std::string> out;
        for (const Message& m : sent()) out.push_back(qcode_name(m.code));
        return out;
    }
    // Connected to a unit (the offer to download declined), nothing recorded.
    void connect(const std::string& fw = "0H.00.22") {
        SettingsData unit;
        unit.set_datafield_value(unit.id_unit_fwversion, fw);
        receive(make_message(QCode_e::CONNECTED, std::string("127.0.0.1"), std::move(unit)));
        dialogs.calls.clear();
        sent();
    }
};

}  // namespace apptest
