// The number of a record line: the same double std::from_chars reads, found
// faster for the plain decimals a recorder writes.
#pragma once
#include <string_view>

// Reads `text` as one number to its very end (no sign '+', no blanks): true
// with the double std::from_chars gives, bit for bit; false where from_chars
// fails or stops early.
bool ReadRecordValue(std::string_view text, double& value);
