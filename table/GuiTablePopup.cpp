#include "table/GuiTablePopup.h"

#include <utility>

#include "tk/Functions.h"

GuiTablePopup::GuiTablePopup(Options options)
    : _root(std::move(options.root)),
      _x(options.x),
      _y(options.y),
      _compare_cb(std::move(options.compare_cb)),
      _export_cb(std::move(options.export_cb)),
      _data(std::move(options.data)) {
    _menu = tk::Widget::create(_root, "menu", {"-tearoff", 0});
    if (_compare_cb) {
        _compare_cmd = tk::Command([this] { _compare(); });
        _menu.call({"add", "command", "-label", "Compare", "-font", "Calibri 12", "-command", _compare_cmd});
    }
    if (_export_cb) {
        _export_cmd = tk::Command([this] { _export(); });
        _menu.call({"add", "command", "-label", "Export timeseries", "-font", "Calibri 12", "-command", _export_cmd});
    }
}

GuiTablePopup::~GuiTablePopup() {
    try {
        _menu.destroy();
    } catch (...) {  // Tk already gone: nothing left to take down
    }
}

void GuiTablePopup::open() {
    struct ReleaseGrab {
        const tk::Widget& menu;
        ~ReleaseGrab() {
            try {
                tk::grab_release(menu);
            } catch (...) {  // the menu may be gone; there is no grab to keep then
            }
        }
    } release{_menu};
    tk::popup_menu(_menu, _x, _y);
}

namespace {
// The callback may run the event loop (a modal window, a file dialog) while
// its caller replaces this menu: it works on copies, never on our members.
void hand_over(const GuiTablePopup::Callback& cb, const std::optional<ComparableRows>& data) {
    if (!cb || !data) return;
    const GuiTablePopup::Callback own_cb = cb;
    const ComparableRows own_data = *data;
    own_cb(own_data);
}
}  // namespace

void GuiTablePopup::_compare() { hand_over(_compare_cb, _data); }

void GuiTablePopup::_export() { hand_over(_export_cb, _data); }
