#pragma once
// An X server of the test process's own. Focus, grabs and the PRIMARY
// selection belong to the whole X server, so Tk tests running in parallel on
// one shared display take them from each other and fail at random.
#include <string>
#include <sys/types.h>

class PrivateXServer {
public:
    // Starts Xvfb on a free display and points DISPLAY at it. When Xvfb cannot
    // be started, DISPLAY stays as inherited and started() is false.
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return _pid > 0; }
    const std::string& display() const { return _display; }
    // True while DISPLAY names the server a PrivateXServer of this process
    // started: what may be changed there (a window manager, the pointer)
    // touches no other test.
    static bool display_is_own();

private:
    pid_t _pid = -1;
    std::string _display;
};
