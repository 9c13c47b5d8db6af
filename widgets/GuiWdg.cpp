/*
 * Builds a pack or grid command for _wdg from a Placement, with add skipping unset options so that
 * Tk applies its own handling to them.
 */
#include "widgets/GuiWdg.h"

#include <vector>

#include "tk/Call.h"

namespace {

template <class T>
void add(std::vector<tk::Obj>& argv, const char* option, const std::optional<T>& v) {
    if (!v) return;
    argv.emplace_back(option);
    argv.emplace_back(*v);
}

}  // namespace

void GuiWdg::pack(const Placement& opts) const {
    std::vector<tk::Obj> argv{"pack", _wdg};
    add(argv, "-fill", opts.fill);
    add(argv, "-expand", opts.expand);
    add(argv, "-padx", opts.padx);
    add(argv, "-pady", opts.pady);
    add(argv, "-ipadx", opts.ipadx);
    add(argv, "-ipady", opts.ipady);
    add(argv, "-anchor", opts.anchor);
    tk::call(argv);
}

void GuiWdg::grid(const Placement& opts) const {
    std::vector<tk::Obj> argv{"grid", _wdg};
    add(argv, "-row", opts.row);
    add(argv, "-column", opts.column);
    // Spans are sent even when unset, so gridding the widget again without them returns it to one
    // cell rather than keeping an earlier span.
    add(argv, "-columnspan", std::optional<int>(opts.columnspan.value_or(1)));
    add(argv, "-rowspan", std::optional<int>(opts.rowspan.value_or(1)));
    add(argv, "-sticky", opts.sticky);
    tk::call(argv);
}
