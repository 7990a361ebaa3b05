// The user's settings that outlive the program (the settings file beside the
// window's saved place): a value by section and key.
#pragma once
#include <string>

namespace plat {

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback = {});
void WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
bool GetProfileBool(const std::string& section, const std::string& key, bool fallback);
void WriteProfileBool(const std::string& section, const std::string& key, bool value);

}  // namespace plat
