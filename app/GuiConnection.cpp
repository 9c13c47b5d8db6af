// Connecting to the unit and what the worker reports about the link.
#include <iostream>
#include <string>

#include "app/Gui.h"
#include "app/MessageItems.h"
#include "records/CommonVars.h"
#include "tk/Functions.h"

void Gui::set_call_connect_cb(std::function<void()> cb) { _call_connect_cb = std::move(cb); }

void Gui::call_connect() {
    if (_flag_connected_curr) return;
    if (_call_connect_cb) _call_connect_cb();
    _put(make_message(QCode_e::WORKER_SLEEP, std::int64_t{1}));
    const int x = tk::winfo_int("x", root) + 50;
    const int y = tk::winfo_int("y", root) + 50;
    // The old dialog (if any) is gone by now: a dialog closes itself before
    // its callback returns, and the grab kept this command from running.
    popup_connect = std::make_unique<ConnectionPopup>(
        x, y, [this](const std::string& ipaddr) { _call_connect(ipaddr); }, [this] { _close_without_connect(); });
    popup_connect->open();
}

void Gui::_call_connect(const std::string& ipaddr) { _put(make_message(QCode_e::CONNECT, ipaddr)); }

void Gui::_close_without_connect() { _put(Message(QCode_e::WORKER_STOP)); }

void Gui::call_disconnect() {
    if (!_flag_connected_curr) return;
    std::cout << "Disconnect" << std::endl;
    _put(Message(QCode_e::DISCONNECT));
}

void Gui::call_exit() {
    std::cout << "exit" << std::endl;
    if (!call_autosave_onclose()) return;
    if (_services.exit_process) {
        _services.exit_process(0);
        return;
    }
    // At once and without destructors: the worker thread may be mid-pass, and
    // tearing down what it uses under it would race it.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void Gui::closing() {
    _closing = true;
    _dialogs.end_all();
}

void Gui::_qcode_connected(const Message& packet) {
    const std::string& ipaddr = packet.get<std::string>(1);
    _adopt_unit_identity(settings_item(packet, 2));

    _unit_sends_result_info = false;
    const std::string fw = settings_item(packet, 2).get_datafield_text(settings_item(packet, 2).id_unit_fwversion);
    if (auto minor = firmware_minor(fw))
        _unit_sends_result_info = *minor >= CVARS_RESULT_INFO_MIN_UNIT_FW;
    else
        std::cout << "unit fw version: cannot read a firmware minor from \"" << fw << "\"" << std::endl;

    _flag_connected_curr = true;
    _flag_disconnection_happened = false;
    // A new run: no transfer of an earlier one can still be under way.
    _transfer.reset();
    _offer_download_on_connect(ipaddr);
}

void Gui::_offer_download_on_connect(const std::string& ipaddr) {
    const Answer_e a = _dialogs.ask_yes_no(
        "Connected", "Connected to " + ipaddr + " !\n\nDownload the settings and programs from the unit?", root.path());
    if (a != ANSWER_YES) return;
    if (_confirm_replace_config()) _start_download();
}

// A transfer cut short by the link's end is told in the same box, on its own
// line: the operator learns that it did not complete and what that means.
void Gui::_qcode_connection_failed(const Message& packet) {
    _flag_connected_curr = false;
    const std::string cut = _cut_transfer_text(packet, 2, "the link was lost");
    _end_transfer();
    std::string text = "Failed to connect to " + packet.get<std::string>(1) + "!";
    if (!cut.empty()) text += "\n" + cut;
    _dialogs.show_error("Error", text);
}

void Gui::_qcode_disconnected(const Message& packet) {
    const std::string cut = _cut_transfer_text(packet, 1, "the link was closed");
    _end_transfer();
    if (!cut.empty())
        _dialogs.show_error("Error", "Disconnected!\n" + cut);
    else if (_flag_connected_curr)
        _dialogs.show_info("Info", "Disconnected!");
    _flag_connected_curr = false;
    _flag_disconnection_happened = true;
}

void Gui::_qcode_incompatible_unit(const Message& packet) {
    static const std::string incompatible = "Incompatible firmware version detected on Calvex controller.";
    std::string text;
    switch (packet.code) {
        case QCode_e::UNKNOWN_UNIT:
            text = "Unknown unit connected!";
            break;
        case QCode_e::INCOMPATIBLE_FW_MINOR:
            text = incompatible +
                   "\nThis version of Marvane requires firmware versions >= " + packet.get<std::string>(1) + ".";
            break;
        case QCode_e::INCOMPATIBLE_FW_MAJOR: {
            const std::string& required = packet.get<std::string>(1);
            text = incompatible +
                   "\nThis version of Marvane requires firmware revision >=" + required.substr(0, required.find('.'));
            break;
        }
        default:
            return;
    }
    _dialogs.show_error("Error", text);
    _put(Message(QCode_e::DISCONNECT));
}
