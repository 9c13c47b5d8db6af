#pragma once
// Figures drawn with cairo/pango straight into a Tk widget's X window. A minute's tour:
//
//   plot::use_style("ggplot");                  // once, before the first figure
//   plot::Figure fig;                           // 640 x 480 until its widget resizes it
//   auto ax = fig.add_subplot();                // the one axes (shared_ptr)
//   plot::FigureCanvas cv(fig, container);      // a Tk frame: cv.get_tk_widget().grid({...})
//
//   ax->set_title("TORQUE VS TIME"); ax->set_xlabel("TIME [sec]"); ax->set_ylabel(caption);
//   auto line = ax->plot({}, {}, {.color = "#5a9ced", .width = 0.9, .label = "01 ..."});
//   line->append(new_t, new_y);        // the live curve's call: costs the new points only
//   line->set_data(t, y);              // replace all points; when they extend the curve
//                                      // only the check of the old ones costs (a pass over them)
//   auto pts = std::make_shared<plot::Points>();   // points another owner grows and edits
//   line->share_data(pts);             // drawn as they stand, no copy, index shared
//   pts->append(t1, y1); line->sync(); // a frame of the new columns (whole after pts->set)
//   ax->axhline(150.0, {.color = "#219633", .width = 0.7, .style = plot::LS_DASHED});
//   auto label = ax->text(x, y, "Torque Min: 100.0", {.color = "red", .ha = plot::HA_RIGHT,
//                         .va = plot::VA_TOP, .family = "serif", .size = "small"});
//   label->set_x(x_max);   // also set_position, set_text, set_color, set_family, set_size
//   ax->text(0.95, 0.90, "CMK: 1.2", {.ha = plot::HA_RIGHT, .va = plot::VA_TOP,
//                                     .coords = plot::COORDS_AXES});   // fractions of the box
//   ax->legend();                        // labelled lines, in the emptiest corner
//   auto h = ax->hist(values, edges, /*density*/ true, {.face = "slategrey", .edge = "white",
//                     .alpha = 0.5});    // h.n, h.bars->set_heights(n), h.bars->remove()
//
//   auto [x_lo, x_hi] = ax->get_xlim();  // what is shown, autoscaled or set
//   ax->set_xlim(0, std::nullopt);       // one end alone keeps the other; autoscale off
//   ax->set_ylim(0, y_max);              // ... until ax->autoscale() or ax->clear()
//   ax->clear();  fig.clear();
//
// Setters given the value they already hold change nothing: a pass that repeats
// them all costs no frame.
//   cv.draw();        // renders now if anything changed since the last draw; when
//                     // only curves grew, just the pixel columns of their new points
//   cv.draw_idle();   // the same once Tk is idle (many calls, one redraw)
//   auto& nav = cv.toolbar();   // never shown: home back forward pan zoom save_figure
//   nav.set_save_dialog(...); nav.set_error_box(...);   // default: Tk's own dialogs
//   plot::Animation anim(cv, 10, [&](int frame) { ... });   // step + draw every 10 ms
//
// Colours: "#rrggbb", "#rgb", CSS names ("red", "dimgray"), "C0".."C9" (the style's
// cycle). Sizes: "xx-small".."xx-large" or points. Bad values throw std::invalid_argument.
// Artists held after a clear stay valid but are no longer drawn. Main thread only.
#include "plot/Figure.h"
#include "plot/FigureCanvas.h"
#include "plot/NavigationToolbar.h"
#include "plot/Save.h"
#include "plot/Style.h"
