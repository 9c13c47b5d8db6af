#pragma once
// The dialog in which the operator types the unit's address. Submitting
// (button or Return) hands the text, exactly as typed, to the connect
// callback; the close box tells the close callback that the operator gave up.
#include <functional>
#include <string>

#include "tk/Command.h"
#include "tk/Var.h"
#include "tk/Widget.h"
#include "widgets/CustomPopup.h"

class ConnectionPopup : public CustomPopup {
public:
    using ConnectCb = std::function<void(const std::string& address)>;
    using CloseCb = std::function<void()>;

    // The callbacks run on the main thread and must not destroy the dialog.
    explicit ConnectionPopup(int x = 20, int y = 20, ConnectCb connect_cb = {}, CloseCb close_cb = {});

    // Builds the dialog and returns at once; the grab makes it modal.
    void open();
    // Submits the entry's text: remembers it for the next dialog, calls the
    // connect callback, then closes without calling the close callback.
    void connect();
    void _close() override { _close(true); }
    void _close(bool shutdown_worker);

    // The address the next dialog offers: the default unit address until an
    // address was submitted in this run, then the last one submitted.
    static std::string last_ip();
    static void set_last_ip(const std::string& address);
    // The compile-time default (MARVANE_DEFAULT_UNIT_ADDRESS).
    static const char* default_unit_address();

    tk::StringVar _textvar_ip;
    ConnectCb _connect_cb;
    CloseCb _close_cb;
    tk::Widget container;
    tk::Widget entry_ip;
    tk::Widget btn_connect;

private:
    tk::Command _connect_cmd;
    tk::Command _return_binding;
};
