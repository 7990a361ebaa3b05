// The prompter of the desktop: real message boxes and the open-file dialog.
// (No Qt here: the program's main installs it.)
#pragma once
#include <string>

namespace plat {

// Installs the desktop prompter for the rest of the process.
void InstallDesktopPrompter();

// "Text files(*.TXT)|*.TXT||" -> "Text files(*.TXT) (*.TXT *.txt)": each pair
// of the filter becomes one entry, its patterns matched in either case.
std::string ToQtFileFilter(const std::string& filter);

}  // namespace plat
