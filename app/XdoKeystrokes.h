#pragma once
#include <string>

#include "app/Keystrokes.h"

struct xdo;

// Keystrokes through libxdo's XTEST input on an X11 display (not into native Wayland
// windows). The display is the one Tk uses (`winfo screen .`), so the program reads no
// environment variable of its own.
class XdoKeystrokes : public Keystrokes {
public:
    explicit XdoKeystrokes(const std::string& display);
    ~XdoKeystrokes() override;
    XdoKeystrokes(const XdoKeystrokes&) = delete;
    XdoKeystrokes& operator=(const XdoKeystrokes&) = delete;

    void type(const std::string& text, bool enter) override;

private:
    std::string display_;
    struct xdo* xdo_ = nullptr;  // opened at the first typing, kept for the run
};
