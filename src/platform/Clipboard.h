// The desktop's clipboard, as plain text.
#pragma once
#include <string>

namespace plat {

void SetClipboardText(const std::string& text);
std::string GetClipboardText();

}  // namespace plat
