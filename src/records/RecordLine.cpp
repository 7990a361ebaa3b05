#include "records/RecordLine.h"

#include "reading/ReadingText.h"
#include "records/RecordValue.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `maxDigits` digits at `p`; false when there are none or the value is above `limit`.
bool ReadField(const char*& p, const char* end, int maxDigits, int limit, int& out) {
    int n = 0, value = 0;
    while (p < end && IsDigit(*p) && n < maxDigits) {
        value = value * 10 + (*p - '0');
        ++p;
        ++n;
    }
    out = value;
    return n > 0 && value <= limit && !(p < end && IsDigit(*p));
}

}  // namespace

bool ParseRecordLine(std::string_view line, std::int64_t& msOfDay, double& value) {
    const char* p = line.data();
    const char* end = p + line.size();
    int h, m, s, ms;
    if (!ReadField(p, end, 2, 23, h) || p == end || *p++ != ':') return false;
    if (!ReadField(p, end, 2, 59, m) || p == end || *p++ != ':') return false;
    if (!ReadField(p, end, 2, 60, s)) return false;  // 60: a leap second
    if (p == end || !IsBlank(*p)) return false;
    while (p < end && IsBlank(*p)) ++p;
    if (!ReadField(p, end, 3, 999, ms)) return false;
    if (p == end || !IsBlank(*p)) return false;
    while (p < end && IsBlank(*p)) ++p;
    while (end > p && IsBlank(end[-1])) --end;
    if (p < end && *p == '+') ++p;  // a hand-edited file may carry the sign
    if (p == end || !(IsDigit(*p) || *p == '-' || *p == '.')) return false;
    if (!ReadRecordValue(std::string_view(p, static_cast<std::size_t>(end - p)), value) || !IsUsableReading(value))
        return false;
    msOfDay = ((h * 60LL + m) * 60 + s) * 1000 + ms;
    return true;
}
