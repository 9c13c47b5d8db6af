// Downloading the unit's configuration into the forms and uploading the
// forms' configuration to the unit.
#include <algorithm>
#include <exception>
#include <iostream>

#include "app/Gui.h"
#include "app/MessageItems.h"
#include "editors/EditorErrors.h"
#include "records/CommonVars.h"
#include "tk/Functions.h"

void Gui::call_download() {
    if (!_flag_connected_curr) return;
    if (_refuse_during_transfer("Download")) return;
    if (_confirm_replace_config()) _start_download();
}

bool Gui::_refuse_during_transfer(const std::string& command) {
    if (!_transfer) return false;
    const bool downloading = *_transfer == QCode_e::DOWNLOAD_FROM_UNIT;
    std::string text = downloading ? "A download from the unit is under way" : "An upload to the unit is under way";
    if (downloading && command == "Import from file") text += ": it would replace what the file loads";
    _dialogs.show_warning(command, text + ".\nWait until it has ended, then try again.", root.path());
    return true;
}

void Gui::_end_transfer() {
    _close_progress();
    _transfer.reset();
}

std::string Gui::_cut_transfer_text(const Message& packet, std::size_t pos, const std::string& why) const {
    if (packet.size() < pos + 2) return {};
    const bool download = packet.get_int(pos) == QCode_e::DOWNLOAD_FROM_UNIT;
    // Its request never reached the unit: nothing moved either way.
    if (packet.size() > pos + 2 && packet.get_int(pos + 2) == 0)
        return download ? "Download not started: " + why + " before it began. Nothing was used."
                        : "Upload not started: " + why + " before it began. Nothing was sent to the unit.";
    const std::string of = " of " + std::to_string(CVARS_PRGS_NUM);
    const std::int64_t done = packet.get_int(pos + 1);
    if (download)
        return "Download incomplete: " + why + " after " + std::to_string(done) + of + " programs. Nothing was used.";
    // The program the unit had not acknowledged yet: it may hold it, or part of it.
    const std::int64_t at = std::min<std::int64_t>(done + 1, CVARS_PRGS_NUM);
    return "Upload incomplete: " + why + " at program " + std::to_string(at) + of +
           ". The unit may hold part of this upload: upload again.";
}

bool Gui::_confirm_replace_config() {
    if (_config_is_startup_default()) return true;
    const Answer_e a =
        _dialogs.ask_yes_no_cancel("Download",
                                   "The settings and programs on the PC will be replaced by the ones of the unit.\n\n"
                                   "Save the ones on the PC to a file first?",
                                   root.path());
    if (a == ANSWER_CANCEL) return false;
    if (a == ANSWER_NO) return true;
    const ConfigSave_e saved = _save_config();
    if (saved == ConfigSave_e::SAVED) return true;
    // The download would replace the forms with nothing safely kept: it waits.
    // A file replaced but perhaps not on disk was still written.
    const std::string what = saved == ConfigSave_e::WRITTEN_NOT_ON_DISK
                                 ? "The file was written, but it may not be on disk yet: the download was not done."
                                 : "Nothing saved: the download was not done.";
    _dialogs.show_info("Info", what + "\nUse Download in the menu to download from the unit.", root.path());
    return false;
}

void Gui::_start_download() {
    if (!_flag_connected_curr) return;
    if (_refuse_during_transfer("Download")) return;
    _put(Message(QCode_e::DOWNLOAD_FROM_UNIT));
    _transfer = QCode_e::DOWNLOAD_FROM_UNIT;
    _open_progress("Download");
}

void Gui::call_upload() {
    if (!_flag_connected_curr) return;
    if (_refuse_during_transfer("Upload")) return;
    try {
        _commit_forms();
    } catch (const std::exception& e) {
        // Nothing is sent; the operator learns which field stops the upload.
        _dialogs.show_error("Error", std::string("Unable to upload!\n") + e.what());
        return;
    }
    // Copies: the worker packs them on its own thread while the operator
    // goes on editing the forms.
    _put(upload_message(_settings_record(), _program_records()));
    _transfer = QCode_e::UPLOAD_TO_UNIT;
    _open_progress("Upload");
}

void Gui::_open_progress(const std::string& title) {
    const int x = tk::winfo_int("x", root) + 50;
    const int y = tk::winfo_int("y", root) + 50;
    popup_progress = std::make_unique<GuiProgressPopup>(_dialogs, x, y, title, CVARS_PRGS_NUM);
    popup_progress->open();
}

void Gui::_close_progress() {
    if (!popup_progress) return;
    // The operator may have closed it already; that is no failure.
    try {
        popup_progress->_close();
    } catch (const std::exception&) {
    }
}

void Gui::_qcode_progress(const Message& packet) {
    try {
        if (!popup_progress) return;
        popup_progress->set_value(packet.get_real(1));
        _sleep(0.02);
    } catch (const std::exception& e) {
        std::cout << "gui process QCode_e.PROGRESS exception: " << e.what() << std::endl;
    }
}

void Gui::_qcode_downloaded_data_available(const Message& packet) {
    try {
        _adopt_configuration(settings_item(packet, 1), programs_item(packet, 2), "unit");
    } catch (const RecordRefused& e) {
        // Nothing was adopted; the operator must not be told the download worked.
        _end_transfer();
        _dialogs.show_error("Error", std::string("Download not used: ") + e.what());
        return;
    }
    _end_transfer();
    _dialogs.show_info("Info", "Download completed!");
}

void Gui::_qcode_download_incomplete(const Message& packet) {
    _flag_connected_curr = false;
    _end_transfer();
    _dialogs.show_error("Error", "Download incomplete: " + std::to_string(packet.get_int(2)) + " of " +
                                     std::to_string(CVARS_PRGS_NUM) +
                                     " programs did not arrive.\nNothing was used; the connection was closed.");
}

void Gui::_qcode_update_to_unit_ended(const Message&) {
    _end_transfer();
    _dialogs.show_info("Info", "Upload completed!");
}

void Gui::_qcode_upload_forbidden(const Message&) {
    _end_transfer();
    _dialogs.show_error("Error", "Upload forbidden!");
}

void Gui::_qcode_dwld_upld_not_ready(const Message&) {
    _end_transfer();
    _dialogs.show_error("Error", "Operation not ready!");
    _put(Message(QCode_e::DISCONNECT));
    _flag_connected_curr = false;
}
