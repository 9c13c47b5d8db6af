#pragma once
// The context menu of the results list: "Compare" and "Export timeseries" on
// the rows selected when the operator right-clicked. It knows nothing of
// measures or files: it hands the rows it was built with to the callback of
// the entry chosen.
//
//   GuiTablePopup menu({.x = e.x_root, .y = e.y_root, .root = root,
//                       .compare_cb = [](const ComparableRows& rows) { ... },
//                       .data = rows,
//                       .export_cb = [](const ComparableRows& rows) { ... }});
//   menu.open();   // shown at (x, y); the grab is released when it returns
#include <functional>
#include <optional>

#include "table/Comparables.h"
#include "tk/Command.h"
#include "tk/Widget.h"

class GuiTablePopup {
public:
    using Callback = std::function<void(const ComparableRows&)>;
    struct Options {
        int x = 20;  // screen position of the menu
        int y = 20;
        tk::Widget root = tk::Widget::root();
        Callback compare_cb = {};  // no "Compare" entry without it
        std::optional<ComparableRows> data = {};  // no value: both entries do nothing
        Callback export_cb = {};  // no "Export timeseries" entry without it
    };

    explicit GuiTablePopup(Options options);
    // Takes its menu window with it.
    ~GuiTablePopup();
    GuiTablePopup(const GuiTablePopup&) = delete;
    GuiTablePopup& operator=(const GuiTablePopup&) = delete;

    // Shows the menu at (x, y). The grab is released when the pop-up call
    // returns, also when it fails (the error then reaches the caller).
    void open();

    // The entries' commands: the callback with the data, when both are there.
    void _compare();
    void _export();

    tk::Widget _root;
    tk::Widget _menu;
    int _x;
    int _y;

private:
    Callback _compare_cb;
    Callback _export_cb;
    std::optional<ComparableRows> _data;
    tk::Command _compare_cmd;
    tk::Command _export_cmd;
};
