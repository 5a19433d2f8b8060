// The names the game knows keys by (SDL's key names, as the desktop and the scripts give them) for
// the browser's keyboard events. Any thread.
#pragma once

#include <string>

namespace host {

// `key` and `code` as KeyboardEvent gives them ("a" and "KeyA", "Shift" and "ShiftLeft"). A key
// that prints one character is named by it (a letter in upper case, so the layout decides as on
// the desktop); the others by their place ("Left Shift", "Escape", "Return"). Empty: a key the
// game has no name for.
std::string gameKeyName(const std::string& key, const std::string& code);

}  // namespace host
