#pragma once
// The named looks every panel and dialog of the program shares: white panels,
// white text on slate-grey captions, white radio buttons in dialogs. One
// home, so that the main window, the editors, the dialogs and the tests all
// get the same look; calling it again changes nothing.
//     define_shared_styles();
//     auto f = tk::Widget::create(parent, "ttk::frame", {"-style", "White.TFrame"});
void define_shared_styles();
