/*
 * Forks an Xvfb child, learns its display number through a pipe and points DISPLAY at it. When the
 * pipe, the fork or the reading of the number fails, _pid stays -1 and the destructor does
 * nothing. The file-wide copy of the display name is what the static check compares DISPLAY with.
 */
#include "PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the display number Xvfb writes to -displayfd, within a few seconds.
std::string read_display_number(int fd) {
    std::string text;
    for (int waited_ms = 0; waited_ms < 10'000;) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            // Only polls that found nothing count towards the limit: 100 of them at 100 ms make
            // the 10 seconds.
            waited_ms += 100;
            continue;
        }
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return {};
        text.append(buf, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos) break;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "99\n" has become "99" by now; anything but digits counts as no number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
    return text;
}

// The display of the server this process started, while it runs.
std::string own_display;

}  // namespace

bool PrivateXServer::display_is_own() {
    const char* display = std::getenv("DISPLAY");
    return !own_display.empty() && display && own_display == display;
}

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        // The server must not outlive a test process that crashes or aborts.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-dpi", "96", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that exits early (no Xvfb to run) ends the pipe,
    // so the read fails at once and not after the time-out.
    close(fds[1]);
    const std::string number = read_display_number(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    _pid = pid;
    _display = ":" + number;
    setenv("DISPLAY", _display.c_str(), 1);
    own_display = _display;
}

PrivateXServer::~PrivateXServer() {
    if (_pid <= 0) return;
    own_display.clear();
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
}
