/*
 * Shows a small form for an address and passes what was typed to a callback. The button and Return
 * both end in connect(), which remembers the text, calls the connect callback and closes. The
 * window's close request takes the other path, through the virtual _close() to _close(true), which
 * calls the close callback first. The remembered address is shared by all dialogs of the run.
 */
#include "widgets/ConnectionPopup.h"

#include <utility>

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Functions.h"

#ifndef MARVANE_DEFAULT_UNIT_ADDRESS
#define MARVANE_DEFAULT_UNIT_ADDRESS "192.168.1.100"
#endif

namespace {

// Set to the default on first use and kept until the program ends.
std::string& last_ip_storage() {
    static std::string ip = MARVANE_DEFAULT_UNIT_ADDRESS;
    return ip;
}

}  // namespace

const char* ConnectionPopup::default_unit_address() { return MARVANE_DEFAULT_UNIT_ADDRESS; }
std::string ConnectionPopup::last_ip() { return last_ip_storage(); }
void ConnectionPopup::set_last_ip(const std::string& address) { last_ip_storage() = address; }

ConnectionPopup::ConnectionPopup(int x, int y, ConnectCb connect_cb, CloseCb close_cb)
    : CustomPopup(x, y), _connect_cb(std::move(connect_cb)), _close_cb(std::move(close_cb)) {}

void ConnectionPopup::open() {
    _open();
    tk::wm({"title", popup, "Connect to:"});
    container = tk::Widget::create(popup, "ttk::frame");
    container.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
    auto lbl = tk::Widget::create(container, "ttk::label",
                                  {"-background", "slategray", "-foreground", "white", "-font", "Calibri 11",
                                   "-text", "Ip Address: ", "-anchor", "w"});
    lbl.grid({"-column", 0, "-row", 0, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
    entry_ip = tk::Widget::create(container, "ttk::entry",
                                  {"-textvariable", _textvar_ip, "-font", "Calibri 11", "-justify", "center"});
    entry_ip.grid({"-column", 1, "-row", 0, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
    _return_binding = tk::bind(entry_ip, "<Return>", [this](const tk::Event&) { connect(); });
    _textvar_ip.set(last_ip());
    // Has to follow the set above: it selects the text just filled in, so that typing replaces it.
    entry_ip.call({"selection", "range", 0, "end"});
    entry_ip.focus();
    _connect_cmd = tk::Command([this] { connect(); });
    btn_connect = tk::Widget::create(container, "ttk::button", {"-text", "Connect", "-command", _connect_cmd});
    btn_connect.grid({"-column", 2, "-row", 0, "-sticky", "NEWS", "-padx", 2, "-pady", 2});
}

void ConnectionPopup::connect() {
    // No check of the form here: the worker refuses anything that is not a
    // dotted IPv4 address and the connection flow reports it.
    std::string address = entry_ip.call({"get"}).str();
    set_last_ip(address);
    // The address was read out and stored before this, so nothing needs the entry once the window
    // closes.
    if (_connect_cb) _connect_cb(address);
    _close(false);
}

void ConnectionPopup::_close(bool shutdown_worker) {
    if (shutdown_worker && _close_cb) _close_cb();
    // The qualified name matters: a plain _close() would reach the override, which calls
    // _close(true) again without end.
    CustomPopup::_close();
}
