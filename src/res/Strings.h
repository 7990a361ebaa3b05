// The string table.
#pragma once
#include <string>

namespace res {

// The text of string `id`; empty when the table has no such string.
std::string LoadString(int id);

}  // namespace res
