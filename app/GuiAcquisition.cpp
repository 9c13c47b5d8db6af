// Tightenings as the worker reports them: acquisition start, samples, the
// peak text and the result, and the resets the unit asks for.
//
// Not built yet: until then these messages are taken off the queue and
// dropped, so the rest of the pass runs as it will with them.
#include "app/Gui.h"

void Gui::_qcode_append_tq_min_and_max(const Message&) {}

void Gui::_qcode_append_samples(const Message&) {}

void Gui::_qcode_append_table_data(const Message&) {}

void Gui::_qcode_tq_max_as_str(const Message&) {}

void Gui::_qcode_reset_prg(const Message&) {}

void Gui::_qcode_reset_screw(const Message&) {}
