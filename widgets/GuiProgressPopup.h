#pragma once
// The small modal window with one progress bar shown while the unit's
// configuration is transferred. It has no buttons and reports nothing back.
#include <string>

#include "tk/Widget.h"
#include "widgets/CustomPopup.h"
#include "widgets/Dialogs.h"

class GuiProgressPopup : public CustomPopup {
public:
    // dialogs shows the failure boxes; it must outlive the popup.
    explicit GuiProgressPopup(Dialogs& dialogs, int x = 20, int y = 20, std::string title = "",
                              double max_val = 100);

    void open();
    // Moves the bar to value (a value above the maximum stops the bar and
    // resets _value to 0) and redraws at once. Never throws: a failure is
    // shown in an error box. Once the window is closed, by the program or by
    // the operator, it does nothing: the transfer goes on without a bar.
    void set_value(double value);
    // Adds delta to _value and treats the sum as set_value does.
    void increment(double delta);

    double _value = 0;
    double _max_val;
    std::string _title;
    tk::Widget container;
    tk::Widget progressbar;

private:
    bool _closed() const;
    void _apply(double value);
    Dialogs& _dialogs;
};
