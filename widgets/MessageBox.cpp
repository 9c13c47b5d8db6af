#include "widgets/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "tk/Bind.h"
#include "tk/Call.h"
#include "tk/Command.h"
#include "tk/Error.h"
#include "tk/Functions.h"
#include "tk/Widget.h"
#include "widgets/GrabHandover.h"

namespace {

// One box on the screen. The answer is this box's alone: nothing but its own
// buttons, bindings and end_boxes writes it.
struct OpenBox {
    std::string nothing;  // the answer of a box closed without a choice
    std::optional<std::string> answer;
    void settle(const std::string& a) {
        if (!answer) answer = a;
    }
};

// Innermost last. Main thread only, as every Tk call.
std::vector<OpenBox*>& open_boxes() {
    static std::vector<OpenBox*> boxes;
    return boxes;
}

std::string fresh_path() {
    static unsigned long count = 0;
    for (;;) {
        std::string path = ".marvane_box" + std::to_string(++count);
        if (!tk::Widget(path).exists()) return path;
    }
}

const char* icon_image(BoxIcon_e icon) {
    switch (icon) {
        case BOX_WARNING: return "::tk::icons::warning";
        case BOX_ERROR: return "::tk::icons::error";
        case BOX_QUESTION: return "::tk::icons::question";
        case BOX_INFO: break;
    }
    return "::tk::icons::information";
}

// "&Yes": the toolkit's boxes underline the first letter for Alt+letter.
std::string label_of(const std::string& name) {
    if (name == "ok") return "&OK";
    std::string label = "&" + name;
    if (label.size() > 1) label[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[1])));
    return label;
}

// Keeps the box in the stack for exactly as long as it is up.
class Registered {
public:
    explicit Registered(OpenBox& box) : _box(box) { open_boxes().push_back(&box); }
    ~Registered() {
        auto& boxes = open_boxes();
        boxes.erase(std::remove(boxes.begin(), boxes.end(), &_box), boxes.end());
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    OpenBox& _box;
};

// What the window calls back: it lives as long as the box is up.
struct Callbacks {
    tk::Command destroyed, close_request, alt_key, ret, escape;
    std::vector<tk::Command> presses;
};

// Built as the toolkit's own box is, so it looks and behaves the same.
void build(const tk::Widget& w, const BoxOptions& options, const std::vector<std::string>& buttons,
           const std::string& parent, OpenBox& box, Callbacks& cb) {
    tk::call({"toplevel", w, "-class", "Dialog", "-background", tk::style_lookup(".", "-background")});
    // Whatever takes the window down (the application's end, a destroy from
    // elsewhere) is a box closed without a choice.
    cb.destroyed = tk::bind(w, "<Destroy>", [&box, path = w.path()](const tk::Event& e) {
        if (e.widget == path) box.settle(box.nothing);
    }, false, tk::F_WIDGET);
    cb.close_request = tk::Command([&box] { box.settle(box.nothing); });
    tk::wm({"title", w, options.title.empty() ? std::string(" ") : options.title});
    tk::wm({"iconname", w, "Dialog"});
    tk::wm({"protocol", w, "WM_DELETE_WINDOW", cb.close_request});
    // The grab and focus of what is below (another box, a popup, a file
    // dialog) go back to it when this box goes, however it goes; and the box
    // stands above it, or above its parent, before it is shown.
    remember_grab_holder(w, tk::Widget(parent));
    tk::wm({"attributes", w, "-type", "dialog"});

    const tk::Widget bottom(w.path() + ".bot");
    const tk::Widget top(w.path() + ".top");
    tk::call({"ttk::frame", bottom});
    tk::call({"grid", "anchor", bottom, "center"});
    tk::call({"pack", bottom, "-side", "bottom", "-fill", "both"});
    tk::call({"ttk::frame", top});
    tk::call({"pack", top, "-side", "top", "-fill", "both", "-expand", 1});
    const tk::Widget msg(w.path() + ".msg");
    tk::call({"ttk::label", msg, "-anchor", "nw", "-justify", "left", "-text", options.message, "-wraplength", "3i",
              "-font", "TkCaptionFont"});
    const tk::Widget bitmap(w.path() + ".bitmap");
    tk::call({"ttk::label", bitmap, "-image", icon_image(options.icon)});
    tk::call({"grid", bitmap, msg, "-in", top, "-sticky", "news", "-padx", "2m", "-pady", "2m"});
    tk::call({"grid", "configure", bitmap, "-sticky", "nw"});
    tk::call({"grid", "columnconfigure", top, 1, "-weight", 1});
    tk::call({"grid", "rowconfigure", top, 0, "-weight", 1});

    cb.presses.reserve(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string& name = buttons[i];
        cb.presses.emplace_back([&box, name] { box.settle(name); });
        const tk::Widget b(w.path() + "." + name);
        tk::call({"::tk::AmpWidget", "ttk::button", b, "-text", label_of(name), "-command", cb.presses.back(),
                  "-default", i == 0 ? "active" : "normal"});
        const int column = static_cast<int>(i);
        tk::call({"grid", b, "-in", bottom, "-row", 0, "-column", column, "-padx", "3m", "-pady", "2m", "-sticky",
                  "ew"});
        tk::call({"grid", "columnconfigure", bottom, column, "-uniform", "buttons"});
    }
    cb.alt_key = tk::bind(w, "<Alt-Key>", [path = w.path()](const tk::Event& e) {
        tk::call({"::tk::AltKeyInDialog", path, e.ch});
    }, false, tk::F_CHAR);
    // The button with the focus answers Return: the first one, unless the
    // operator moved the focus.
    cb.ret = tk::bind(w, "<Return>", [](const tk::Event& e) {
        const std::string kind = tk::winfo("class", tk::Widget(e.widget)).str();
        if (kind == "TButton" || kind == "Button") tk::call({e.widget, "invoke"});
    }, false, tk::F_WIDGET);
    cb.escape = tk::bind(w, "<Escape>", [&box](const tk::Event&) { box.settle(box.nothing); }, false, tk::NO_FIELDS);
    tk::call({"::tk::PlaceWindow", w, "widget", parent});
    keep_with_master(w);
}

}  // namespace

std::string ask_box(const BoxOptions& options) {
    const std::vector<std::string> buttons = options.buttons.empty() ? std::vector<std::string>{"ok"} : options.buttons;
    OpenBox box{.nothing = buttons.back(), .answer = std::nullopt};
    if (tk::main_window_count() == 0) return box.nothing;
    const std::string parent = options.parent.empty() ? "." : options.parent;
    if (!tk::Widget(parent).exists()) throw tk::Error("bad window path name \"" + parent + "\"");

    const tk::Widget w(fresh_path());
    Registered registered(box);
    Callbacks callbacks;
    try {
        build(w, options, buttons, parent, box, callbacks);
    } catch (...) {
        w.destroy();
        throw;
    }
    try {
        tk::grab_set(w);
    } catch (const tk::Error&) {
        // Another application holds the grab: the box still answers, as the toolkit's own.
    }
    tk::Widget(w.path() + "." + buttons.front()).focus();

    while (!box.answer && tk::main_window_count() > 0) tk::do_one_event(true);

    if (tk::main_window_count() > 0) {
        give_grab_back(w);
        w.destroy();
    }
    return box.answer.value_or(box.nothing);
}

void end_boxes() {
    for (OpenBox* box : open_boxes()) box->settle(box->nothing);
}

int open_box_count() { return static_cast<int>(open_boxes().size()); }
