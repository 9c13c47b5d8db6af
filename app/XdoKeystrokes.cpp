#include "app/XdoKeystrokes.h"

#include <stdexcept>

extern "C" {
#include <xdo.h>
}

namespace {
// Fast enough that a number is in before the operator looks, slow enough that
// spreadsheets under load do not drop keys.
constexpr useconds_t kKeyDelayUs = 12000;
}  // namespace

XdoKeystrokes::XdoKeystrokes(const std::string& display) : display_(display) {}

XdoKeystrokes::~XdoKeystrokes() {
    if (xdo_)
        xdo_free(xdo_);
}

void XdoKeystrokes::type(const std::string& text, bool enter) {
    if (!xdo_) {
        xdo_ = xdo_new(display_.empty() ? nullptr : display_.c_str());
        if (!xdo_)
            throw std::runtime_error("cannot open the X display " + display_ + " for typing");
    }
    if (!text.empty() && xdo_enter_text_window(xdo_, CURRENTWINDOW, text.c_str(), kKeyDelayUs) != 0)
        throw std::runtime_error("typing the text failed");
    if (enter && xdo_send_keysequence_window(xdo_, CURRENTWINDOW, "Return", kKeyDelayUs) != 0)
        throw std::runtime_error("typing Enter failed");
}
