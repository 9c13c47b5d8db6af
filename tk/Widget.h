#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "tk/Obj.h"

namespace tk {

// A non-owning handle of one Tk window: its path name. Tk owns the window
// (destroying a parent destroys its children), as in Tk itself.
//     auto frame = tk::Widget::create(tk::Widget::root(), "ttk::frame", {"-style", "White.TFrame"});
//     auto lbl = tk::Widget::create(frame, "ttk::label", {"-textvariable", var});
//     lbl.grid({"-row", 0, "-column", 0, "-sticky", "w"});
//     lbl.call({"state", "disabled"});   // any widget subcommand
class Widget {
public:
    Widget() = default;
    explicit Widget(std::string path) : _path(std::move(path)) {}
    static Widget root() { return Widget("."); }

    // Makes a new child of parent with a fresh name; kind is the Tk command
    // ("ttk::label", "ttk::combobox", "canvas", "listbox", "menu", "toplevel").
    static Widget create(const Widget& parent, std::string_view kind, std::initializer_list<Obj> options = {});
    static Widget create(const Widget& parent, std::string_view kind, std::span<const Obj> options);
    // A fresh child path of parent without creating anything.
    static std::string child_path(const Widget& parent, std::string_view stem = "w");

    const std::string& path() const { return _path; }
    bool valid() const { return !_path.empty(); }
    operator Obj() const { return Obj(_path); }
    bool operator==(const Widget& o) const { return _path == o._path; }

    // path subcommand args...
    Obj call(std::initializer_list<Obj> args) const;
    Obj call(std::span<const Obj> args) const;  // for vectors built at run time
    void configure(std::initializer_list<Obj> options) const;
    void configure(std::span<const Obj> options) const;
    Obj cget(std::string_view option) const;
    std::string cget_str(std::string_view option) const { return cget(option).str(); }

    // grid this window with the given options; grid_remove keeps them.
    void grid(std::initializer_list<Obj> options = {}) const;
    void grid_remove() const;
    void grid_forget() const;
    void columnconfigure(int column, std::initializer_list<Obj> options) const;
    void rowconfigure(int row, std::initializer_list<Obj> options) const;

    bool exists() const;  // winfo exists
    void destroy() const; // does nothing when already gone
    void focus() const;
    Widget parent() const;

private:
    std::string _path;
};

}  // namespace tk
