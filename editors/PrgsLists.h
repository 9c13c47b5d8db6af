#pragma once
// The value lists of the program editor's comboboxes; a record keeps the
// position of the shown text in its list.
#include <string>
#include <vector>

inline const std::vector<std::string> MODE_VALUES = {"PEAK", "TRACK", "FIRST PEAK"};
inline const std::vector<std::string> FREQ_VALUES = {"1400", "700", "200"};
inline const std::vector<std::string> DOCK_VALUES = {"1", "2", "3", "4"};
inline const std::vector<std::string> TRIGGER_MODE_VALUES = {"Tq >0", "Tq <0"};
