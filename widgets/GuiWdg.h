#pragma once
// Ties one widget of a configuration form to the id of the record field it
// shows; values move between forms and records only through that id.
#include <optional>
#include <string>

#include "tk/Obj.h"
#include "tk/Widget.h"

// Named placement options. pack and grid each forward only their own subset;
// everything else is ignored on purpose (see each method).
struct Placement {
    std::optional<int> row{};
    std::optional<int> column{};
    std::optional<int> columnspan{};
    std::optional<int> rowspan{};
    std::optional<std::string> sticky{};
    std::optional<std::string> side{};
    std::optional<std::string> fill{};
    std::optional<int> expand{};
    std::optional<std::string> anchor{};
    // A number of pixels or a pair ("15 5": left/right or top/bottom).
    std::optional<tk::Obj> padx{};
    std::optional<tk::Obj> pady{};
    std::optional<tk::Obj> ipadx{};
    std::optional<tk::Obj> ipady{};
};

class GuiWdg {
public:
    explicit GuiWdg(int id, tk::Widget wdg = {}) : id(id), _wdg(std::move(wdg)) {}
    virtual ~GuiWdg() = default;

    int id;           // the record field the widget shows
    tk::Widget _wdg;  // the wrapped widget; invalid when none

    // Packs with fill, expand, padx, pady, ipadx, ipady and anchor only; an
    // option not given keeps the toolkit's default. `side` is never passed.
    void pack(const Placement& opts = {}) const;
    // Grids with row, column, columnspan (default 1), rowspan (default 1) and
    // sticky only: padding given here has no effect.
    void grid(const Placement& opts = {}) const;
};
