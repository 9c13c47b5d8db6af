#pragma once
#include "tk/Widget.h"

// The main window's content: for now the notebook with its three pages.
class Gui {
public:
    explicit Gui(const tk::Widget& root);
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    void process();  // one processing pass

    tk::Widget root;
    tk::Widget notebook_container;
    tk::Widget notebook;
    tk::Widget home_frame;
    tk::Widget report_frame;
    tk::Widget prgs_and_sets_container;
};
