#include "app/SaveFailure.h"

#include "files/ReplaceFile.h"
#include "tk/Interp.h"

std::string failed_file(const std::string& path, const std::exception& e) {
    // The file layer's own text repeats the file: its reason is the part worth showing.
    const auto* write_error = dynamic_cast<const files::WriteError*>(&e);
    const std::string reason = tk::one_line(write_error ? write_error->reason : e.what());
    const std::string file = !path.empty() || !write_error ? path : write_error->file;
    return file.empty() ? reason : file + ": " + reason;
}

std::string save_failure(const std::string& first_line, const std::string& path, const std::exception& e) {
    return first_line + "\n" + failed_file(path, e);
}
