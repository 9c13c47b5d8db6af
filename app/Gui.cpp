#include "app/Gui.h"

#include "tk/Functions.h"

Gui::Gui(const tk::Widget& root_) : root(root_) {
    tk::style_configure("Note.TNotebook.Tab", {"-font", "Calibri 12"});

    notebook_container = tk::Widget::create(root, "ttk::frame");
    notebook_container.grid({"-column", 0, "-row", 0, "-sticky", "nsew"});
    notebook_container.columnconfigure(0, {"-weight", 1});
    notebook_container.rowconfigure(0, {"-weight", 1});

    notebook = tk::Widget::create(notebook_container, "ttk::notebook", {"-style", "Note.TNotebook"});
    notebook.grid({"-column", 0, "-row", 0, "-sticky", "nsew"});

    home_frame = tk::Widget::create(notebook, "ttk::frame");
    home_frame.columnconfigure(0, {"-weight", 3});
    home_frame.columnconfigure(1, {"-weight", 1});
    home_frame.rowconfigure(0, {"-weight", 1});
    notebook.call({"add", home_frame, "-text", "    Real-time    "});

    report_frame = tk::Widget::create(notebook, "ttk::frame");
    report_frame.columnconfigure(0, {"-weight", 1});
    report_frame.columnconfigure(1, {"-weight", 1});
    report_frame.rowconfigure(0, {"-weight", 1});
    notebook.call({"add", report_frame, "-text", "    Report & Stats    "});

    prgs_and_sets_container = tk::Widget::create(notebook, "ttk::frame");
    prgs_and_sets_container.columnconfigure(0, {"-weight", 1});
    prgs_and_sets_container.columnconfigure(1, {"-weight", 1});
    prgs_and_sets_container.rowconfigure(0, {"-weight", 1});
    notebook.call({"add", prgs_and_sets_container, "-text", "    Programs & Settings    "});
}

void Gui::process() {}
