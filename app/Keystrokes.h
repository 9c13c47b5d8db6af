#pragma once
// Auto-paste types each tightening's peak torque into whatever window has the keyboard
// focus (a spreadsheet, a quality form). The main window talks to this interface only:
//
//   XdoKeystrokes keys(tk::call({"winfo", "screen", "."}).str());  // libxdo on that X display
//   if (auto text = autopaste_text(peak_from_unit))                 // a plain number, or nothing
//       keys.type(*text, /*enter=*/mode == 2);
//
// Tests hand the main window a RecordingKeystrokes and read what would have been typed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Keystrokes {
public:
    virtual ~Keystrokes() = default;
    // Types `text` into the focused window, then the Enter key when `enter` is true.
    // Throws std::runtime_error when the keystrokes cannot be sent.
    virtual void type(const std::string& text, bool enter) = 0;
};

// The peak text comes over an unauthenticated link and ends up as keystrokes in another
// program, so only a plain decimal number is ever typed: at most 20 characters, blanks
// around it, an optional sign, digits with at most one decimal point or comma. The text
// is returned exactly as received; anything else gives no value.
std::optional<std::string> autopaste_text(std::string_view peak);

class RecordingKeystrokes : public Keystrokes {
public:
    struct Typed {
        std::string text;
        bool enter;
        bool operator==(const Typed&) const = default;
    };
    void type(const std::string& text, bool enter) override { typed.push_back({text, enter}); }
    std::vector<Typed> typed;
};
