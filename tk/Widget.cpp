/*
 * Turns method calls on a window path into Tcl commands. Most methods put the path and fixed words
 * in front of the caller's options and pass the whole list to tk::call. A Widget holds nothing but
 * its path, so copies name the same window and a handle can outlast it; exists() asks Tk itself.
 */
#include "tk/Widget.h"

#include <vector>

#include "tk/Call.h"

namespace tk {

namespace {
unsigned long g_next_id = 0;

std::vector<Obj> with_head(std::initializer_list<Obj> head, std::span<const Obj> tail) {
    std::vector<Obj> v(head);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}
// The span points into the list's temporary array, so it must not be kept beyond the call that
// received the list.
std::span<const Obj> as_span(std::initializer_list<Obj> l) { return {l.begin(), l.size()}; }
}  // namespace

std::string Widget::child_path(const Widget& parent, std::string_view stem) {
    // The root's path is itself a dot, so it is dropped: a child of "." becomes ".w1", and a child
    // of that ".w1.w2". The counter is shared by all parents and stems.
    std::string p = parent.path() == "." ? "" : parent.path();
    return p + "." + std::string(stem) + std::to_string(++g_next_id);
}

Widget Widget::create(const Widget& parent, std::string_view kind, std::span<const Obj> options) {
    Widget w(child_path(parent));
    tk::call(with_head({Obj(kind), Obj(w._path)}, options));
    return w;
}
Widget Widget::create(const Widget& parent, std::string_view kind, std::initializer_list<Obj> options) {
    return create(parent, kind, as_span(options));
}

Obj Widget::call(std::span<const Obj> args) const { return tk::call(with_head({Obj(_path)}, args)); }
Obj Widget::call(std::initializer_list<Obj> args) const { return call(as_span(args)); }

void Widget::configure(std::span<const Obj> options) const {
    tk::call(with_head({Obj(_path), Obj("configure")}, options));
}
void Widget::configure(std::initializer_list<Obj> options) const { configure(as_span(options)); }

Obj Widget::cget(std::string_view option) const { return tk::call({_path, "cget", option}); }

void Widget::grid(std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("configure"), Obj(_path)}, as_span(options)));
}
void Widget::grid_remove() const { tk::call({"grid", "remove", _path}); }
void Widget::grid_forget() const { tk::call({"grid", "forget", _path}); }

void Widget::columnconfigure(int column, std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("columnconfigure"), Obj(_path), Obj(column)}, as_span(options)));
}
void Widget::rowconfigure(int row, std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("rowconfigure"), Obj(_path), Obj(row)}, as_span(options)));
}

bool Widget::exists() const {
    // An empty path answers false without asking Tk.
    return !_path.empty() && tk::call({"winfo", "exists", _path}).to_bool();
}

void Widget::destroy() const {
    if (exists()) tk::call({"destroy", _path});
}

void Widget::focus() const { tk::call({"focus", _path}); }

// For the root window Tk answers with an empty string, which gives a Widget that is not valid().
Widget Widget::parent() const { return Widget(tk::call({"winfo", "parent", _path}).str()); }

}  // namespace tk
