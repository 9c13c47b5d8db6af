/*
 * Runs a Python script on a workbook and turns its standard output into maps and lists that tests
 * can query. read_xlsx has run_reader start the child and collect the whole output, then parses it
 * line by line: the first tab-separated field names the kind of record, and the number of fields
 * must match that kind. Cells and merges are stored under sheet!reference keys, and the lookups
 * build the same keys again. The scratch folder is independent of this and ties a directory to an
 * object's lifetime.
 */
#include "XlsxDump.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>

namespace {

const char* const kPython = "/usr/bin/python3";
// Relative, so the test process must run from the directory that holds tests/.
const char* const kScript = "tests/table/xlsx_dump.py";

// A backslash before any character other than t or n yields that character, so a doubled backslash
// becomes one. A lone backslash at the end is kept as it is.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits before unescaping, so an escaped tab inside a field does not start a new one.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) {
        fields.push_back(unescape(field));
    }
    // getline reports no empty field after a final tab. Without this, "merge", a sheet and an
    // empty range would count as two fields, not three.
    if (!line.empty() && line.back() == '\t') {
        fields.emplace_back();
    }
    return fields;
}

// Runs the reader without a shell, so no path is ever parsed as a command.
bool run_reader(const std::string& path, std::string& out, int& status) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const char* argv[] = {kPython, kScript, path.c_str(), nullptr};
        execv(kPython, const_cast<char* const*>(argv));
        // Reached only when execv fails. _exit skips the stdio buffers and exit handlers copied
        // from the parent.
        _exit(127);
    }
    // Until the parent drops its write end, read would never see end of file.
    close(fds[1]);
    std::array<char, 65536> buf{};
    ssize_t n = 0;
    while ((n = read(fds[0], buf.data(), buf.size())) > 0) {
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // Waits only after draining the pipe: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    return true;
}

}  // namespace

XlsxCell XlsxDump::cell(const std::string& sheet, const std::string& coord) const {
    const auto it = cells.find(sheet + "!" + coord);
    return it == cells.end() ? XlsxCell{} : it->second;
}

std::vector<std::string> XlsxDump::coords(const std::string& sheet) const {
    std::vector<std::string> out;
    const std::string prefix = sheet + "!";
    // Follows the map's text order, so A10 comes before A2.
    for (const auto& [key, c] : cells) {
        if (key.starts_with(prefix)) {
            out.push_back(key.substr(prefix.size()));
        }
    }
    return out;
}

XlsxDump read_xlsx(const std::string& path) {
    XlsxDump dump;
    std::string out;
    int status = 0;
    if (!run_reader(path, out, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path;
        return dump;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto f = split_tabs(line);
        if (f.empty()) {
            continue;
        }
        if (f[0] == "sheet" && f.size() == 2) {
            dump.sheets.push_back(f[1]);
        } else if (f[0] == "cell" && f.size() == 13) {
            // Fills XlsxCell by position: f[3] is kind and f[12] is v_align, so the struct's field
            // order must match the script's columns.
            dump.cells[f[1] + "!" + f[2]] = {f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
        } else if (f[0] == "merge" && f.size() == 3) {
            dump.merges.insert(f[1] + "!" + f[2]);
        } else if (f[0] == "width" && f.size() == 4) {
            dump.widths[f[1] + "!" + f[2]] = std::stod(f[3]);
        } else if (f[0] == "height" && f.size() == 4) {
            dump.heights.push_back(f[1] + "!" + f[2]);
        } else if (f[0] == "chart" && f.size() == 13) {
            dump.charts[f[1]].push_back({f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]});
        } else if (f[0] == "styled" && f.size() == 3) {
            dump.styled.insert(f[1] + "!" + f[2]);
        } else if (f[0] == "chartstyle" && f.size() == 3) {
            dump.chart_styles.push_back(f[2]);
        } else {
            ADD_FAILURE() << "unexpected reader line: " << line;
        }
    }
    return dump;
}

ScratchDir::ScratchDir() {
    // Null outside a running test, so the object must be made inside one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           ("marvane-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
