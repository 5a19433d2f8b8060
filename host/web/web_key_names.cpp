// KeyboardEvent keys and codes as SDL's key names.
#include "host/web/web_key_names.h"

#include <cctype>
#include <cstring>

namespace host {

// Turns a browser key event into one key name by trying the physical place first and the typed
// character last. A table of codes, the function keys and the digit row are matched on `code`, so
// Shift cannot change their names between press and release; whatever is left is named from `key`,
// which follows the layout.
std::string gameKeyName(const std::string& key, const std::string& code) {
    static const struct {
        const char* code;
        const char* name;
    } kByPlace[] = {
        {"ShiftLeft", "Left Shift"},
        {"ShiftRight", "Right Shift"},
        {"ControlLeft", "Left Ctrl"},
        {"ControlRight", "Right Ctrl"},
        {"AltLeft", "Left Alt"},
        {"AltRight", "Right Alt"},
        {"Escape", "Escape"},
        {"Enter", "Return"},
        {"NumpadEnter", "Keypad Enter"},
        {"Space", "Space"},
        {"Backspace", "Backspace"},
        {"Tab", "Tab"},
        {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"},
        {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},
        {"PageUp", "PageUp"},
        {"PageDown", "PageDown"},
        {"Home", "Home"},
        {"End", "End"},
        {"Delete", "Delete"},
        // SDL names these by the unshifted character, whatever Shift makes of them.
        {"Slash", "/"},
        {"Comma", ","},
        {"Period", "."},
        {"Semicolon", ";"},
        {"Quote", "'"},
        {"BracketLeft", "["},
        {"BracketRight", "]"},
        {"Backslash", "\\"},
        {"Minus", "-"},
        {"Equal", "="},
        {"Backquote", "`"},
    };
    for (const auto& entry : kByPlace)
        if (code == entry.code) return entry.name;
    // Function keys already carry the wanted name: "F5" comes back as "F5". The digit test keeps
    // out other codes that start with F.
    if (code.size() >= 2 && code[0] == 'F' && std::isdigit(static_cast<unsigned char>(code[1]))) return code;
    // Shift+1 arrives as key "!" with code "Digit1" and still yields "1".
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0) return code.substr(5);
    // One printable ASCII character: the key as the layout types it.
    if (key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0])) && key[0] != ' ')
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
    // Reached by named keys missing above and by non-ASCII characters, whose UTF-8 takes several
    // bytes; `onKey` then leaves the event to the browser.
    return "";
}

}  // namespace host
