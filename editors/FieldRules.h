#pragma once
// Rules that the fields of both editors share: character filters, the tests
// of what a text reads as, entry validation that sees every insertion, the
// one field at a time that may hold the keyboard focus, pad positions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/DataBlock.h"
#include "tk/Command.h"
#include "tk/Widget.h"

namespace fieldrules {

// Keeps the digits and, for a real field, the first point.
std::string keep_number_chars(std::string_view text, bool real);
// Texts that passed the filters: a real reads unless it is empty or "."; an
// integer unless it is empty.
std::optional<double> read_real(std::string_view text);
std::optional<double> read_int(std::string_view text);
// v x scale rounded to the nearest whole step; none when the steps would not
// fit an unsigned 32-bit field.
std::optional<std::int64_t> to_steps(double v, double scale);
// Position of text in values, or none.
std::optional<int> position_of(const std::vector<std::string>& values, const std::string& text);
// The real number of a numeric field value, or none when it holds no finite number.
std::optional<double> finite_number(const FieldValue& v);

// Makes entry accept an insertion or deletion only when accept(new text)
// holds: typing, pasting and middle-click all pass through it. The entry's
// validation lives as long as the returned command.
[[nodiscard]] tk::Command limit_entry(const tk::Widget& entry, std::function<bool(const std::string&)> accept);
// Latin-1 text of at most max_chars characters.
bool fits_latin1(const std::string& utf8, std::size_t max_chars);

// Gives the keyboard focus back to w unless another field already holds it
// and is still invalid (two invalid fields never take it from each other), or
// a window of another toplevel holds the grab (a modal box keeps the keyboard).
// Returns whether w holds the focus now.
bool give_focus_back(const tk::Widget& w, std::function<bool()> still_invalid);
// w's text is fine again: it no longer holds the focus.
void release_focus(const tk::Widget& w);

// Top-left corner of a pad opened from w: w's screen position plus dy.
int pad_x(const tk::Widget& w);
int pad_y(const tk::Widget& w, int dy);

}  // namespace fieldrules
