#include "widgets/Styles.h"

#include "tk/Functions.h"

void define_shared_styles() {
    // Dialogs.
    tk::style_configure("White.TFrame", {"-background", "white"});
    tk::style_configure("White.TRadiobutton", {"-background", "white"});
    // Configuration forms: white panels under slate-grey title bars.
    tk::style_configure("Prg.TFrame", {"-background", "white"});
    tk::style_configure("Wdg.TFrame", {"-background", "white"});
    tk::style_configure("Title.TFrame", {"-background", "slategray"});
    tk::style_configure("TFrame", {"-background", "white"});
    tk::style_configure("TLabelframe", {"-background", "white"});
    // A frame's title has a style of its own: without it the title stands on
    // the theme's grey in the middle of a white panel.
    tk::style_configure("TLabelframe.Label", {"-background", "white"});
    tk::style_configure("TLabel", {"-background", "slategray", "-foreground", "white"});
}
