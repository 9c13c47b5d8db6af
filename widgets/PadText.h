#pragma once
// Small text helpers shared by the numeric pad and the keyboard. Texts are
// UTF-8: a field may hold characters outside ASCII, and a character is one
// code point, never one byte.
#include <cstddef>
#include <string>
#include <string_view>

// The last component of a Tk path: the key's widget name.
std::string widget_leaf_name(std::string_view path);
// Number of characters (code points).
std::size_t utf8_length(std::string_view text);
// The text without its last character; empty stays empty.
std::string utf8_drop_last(std::string_view text);
