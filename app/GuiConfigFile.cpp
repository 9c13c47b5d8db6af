// Configuration files: the forms' records written to and read from .LMX files.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

#include "app/ConfigFile.h"
#include "app/Gui.h"
#include "app/SaveFailure.h"
#include "files/ReplaceFile.h"

namespace {

// Reads at most `limit` bytes: a file longer than any layout is refused
// without reading all of it.
Bytes read_file_head(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    Bytes data(limit);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(limit));
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

}  // namespace

FileDialogOptions Gui::_config_dialog(const std::string& title) const {
    FileDialogOptions o;
    o.title = title;
    o.parent = root.path();
    o.filetypes = {{"Marvane", ".LMX"}};
    o.defaultextension = ".LMX";
    o.confirmoverwrite = true;
    return o;
}

Bytes Gui::_config_bytes() {
    _commit_forms();
    return config_file::image(_settings_record(), _program_records());
}

bool Gui::_config_is_startup_default() {
    if (!_startup_config) return false;
    try {
        return _config_bytes() == *_startup_config;
    } catch (const std::exception& e) {
        std::cout << "config compare: " << e.what() << std::endl;
        return false;
    }
}

bool Gui::call_save() { return _save_config() == ConfigSave_e::SAVED; }

Gui::ConfigSave_e Gui::_save_config() {
    std::string abs;
    try {
        const std::string path = _dialogs.ask_save_filename(_config_dialog("Export to file"));
        std::cout << path << std::endl;
        if (path.empty()) return ConfigSave_e::NOT_SAVED;
        abs = std::filesystem::absolute(path).string();
        // The whole file is ready before anything touches the disk, and it
        // replaces the old one only once written: a failure keeps the old one.
        // It holds the unit's passcode, so a new file is its owner's alone.
        _commit_forms();
        const Bytes file = config_file::encode(_settings_record(), _program_records());
        files::replace_file(abs, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                            {.owner_only = true});
        _dialogs.show_info("Info", "Configuration saved to " + abs);
        return ConfigSave_e::SAVED;
    } catch (const std::exception& e) {
        _dialogs.show_error("Error", save_failure("Unable to save file!", abs, e));
        const auto* write = dynamic_cast<const files::WriteError*>(&e);
        return write && write->replaced ? ConfigSave_e::WRITTEN_NOT_ON_DISK : ConfigSave_e::NOT_SAVED;
    }
}

void Gui::call_load() {
    if (_refuse_during_transfer("Import from file")) return;
    try {
        const std::string path = _dialogs.ask_open_filename(_config_dialog("Import from file"));
        if (path.empty()) return;
        const std::string abs = std::filesystem::absolute(path).string();
        const Bytes file = read_file_head(abs, config_file::FILE_SIZE + 1);
        // Only the head was read: its length is a bound, not the file's size.
        if (file.size() > config_file::FILE_SIZE)
            throw std::runtime_error(abs + ": file of more than " + std::to_string(config_file::FILE_SIZE) + " bytes");
        config_file::Decoded d = config_file::decode(file, _settings_record(), _program_records());
        if (!d.ok()) throw std::runtime_error(abs + ": " + d.error);
        _adopt_configuration(d.settings, d.programs, "file");
        _dialogs.show_info("Info", "Configuration loaded from " + abs);
    } catch (const std::exception& e) {
        _dialogs.show_error("Error", "Unable to load file!");
        std::cout << e.what() << std::endl;
    }
}
