// The text cursor of a focused edit field stops blinking after a few seconds
// without a key, a click or a wheel turn, and blinks again at the next one,
// as desktops with a caret timeout do. A blink repaints the field twice a
// second: left alone it would be nearly all a window at rest does.
#pragma once

namespace plat::qt {

// Installs the rest for the whole application once (later calls do nothing).
void InstallCaretRest();

// How long the cursor blinks after the last input.
inline constexpr int kCaretBlinkMs = 5000;

}  // namespace plat::qt
