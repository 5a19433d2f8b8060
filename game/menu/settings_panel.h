// The settings panel the menu's gear button opens: the dampers switch, the master volume and the
// practice mode's input offset (shown, with a reset), over the whole menu (it takes every touch on
// it), with a close button. Changes take effect and are saved at once (game/app/settings.h; the
// offset stays in the key-value store, where the result screen's calibration keeps it).
#pragma once

#include <memory>

namespace engine {
class Picture;
}  // namespace engine

// Widget names in the tree dump.
inline constexpr const char* kSettingsButtonName = "settings_button";
inline constexpr const char* kSettingsPanelName = "settings_panel";
inline constexpr const char* kSettingsCloseName = "settings_close";
inline constexpr const char* kDampersSwitchName = "dampers_switch";
inline constexpr const char* kVolumeSliderName = "volume_slider";
inline constexpr const char* kVolumeValueName = "volume_value";
inline constexpr const char* kInputOffsetValueName = "input_offset_value";
inline constexpr const char* kInputOffsetResetName = "input_offset_reset";

// The panel, showing the settings in force; the caller adds it over its screen. Its first child is
// the close button, which removes the panel. Never null.
std::shared_ptr<engine::Picture> makeSettingsPanel();
