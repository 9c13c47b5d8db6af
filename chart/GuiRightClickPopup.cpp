/*
 * Builds a Tk menu, posts it at a stored position and destroys it with its owner. The base leaves
 * the menu empty; ToolbarPopup fills it from the pairs.
 */
#include "chart/GuiRightClickPopup.h"

#include "tk/Functions.h"

GuiRightClickPopup::GuiRightClickPopup(int x, int y, const tk::Widget& root, const Entries& /*data*/)
    : _root(root), _menu(tk::Widget::create(root, "menu", {"-tearoff", 0})), _x(x), _y(y) {}

GuiRightClickPopup::~GuiRightClickPopup() {
    try {
        _menu.destroy();
    } catch (...) {
        // The interpreter may already be gone at the end of the program.
    }
}

void GuiRightClickPopup::open() {
    // A guard object, so that the grab is released both when popup_menu returns and when it
    // throws.
    struct Release {
        const tk::Widget& menu;
        ~Release() {
            try {
                tk::grab_release(menu);
            } catch (...) {
            }
        }
    } release{_menu};
    tk::popup_menu(_menu, _x, _y);
}

ToolbarPopup::ToolbarPopup(int x, int y, const tk::Widget& root, const Entries& data)
    : GuiRightClickPopup(x, y, root, data) {
    _commands.reserve(data.size());
    for (const auto& [label, action] : data) {
        // Kept in a member, because an entry is chosen long after this constructor has returned.
        _commands.emplace_back(action);
        _menu.call({"add", "command", "-label", label, "-font", "Calibri 12", "-command", _commands.back()});
    }
}
