#include "tk/Widget.h"

#include <vector>

#include "tk/Call.h"

namespace tk {

namespace {
unsigned long g_next_id = 0;

std::vector<Obj> with_head(std::initializer_list<Obj> head, std::initializer_list<Obj> tail) {
    std::vector<Obj> v(head);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}
}  // namespace

std::string Widget::child_path(const Widget& parent, std::string_view stem) {
    std::string p = parent.path() == "." ? "" : parent.path();
    return p + "." + std::string(stem) + std::to_string(++g_next_id);
}

Widget Widget::create(const Widget& parent, std::string_view kind, std::initializer_list<Obj> options) {
    Widget w(child_path(parent));
    tk::call(with_head({Obj(kind), Obj(w._path)}, options));
    return w;
}

Obj Widget::call(std::initializer_list<Obj> args) const { return tk::call(with_head({Obj(_path)}, args)); }

void Widget::configure(std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj(_path), Obj("configure")}, options));
}

Obj Widget::cget(std::string_view option) const { return tk::call({_path, "cget", option}); }

void Widget::grid(std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("configure"), Obj(_path)}, options));
}
void Widget::grid_remove() const { tk::call({"grid", "remove", _path}); }
void Widget::grid_forget() const { tk::call({"grid", "forget", _path}); }

void Widget::columnconfigure(int column, std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("columnconfigure"), Obj(_path), Obj(column)}, options));
}
void Widget::rowconfigure(int row, std::initializer_list<Obj> options) const {
    tk::call(with_head({Obj("grid"), Obj("rowconfigure"), Obj(_path), Obj(row)}, options));
}

bool Widget::exists() const {
    return !_path.empty() && tk::call({"winfo", "exists", _path}).to_bool();
}

void Widget::destroy() const {
    if (exists()) tk::call({"destroy", _path});
}

void Widget::focus() const { tk::call({"focus", _path}); }

Widget Widget::parent() const { return Widget(tk::call({"winfo", "parent", _path}).str()); }

}  // namespace tk
