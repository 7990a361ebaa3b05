// The line parser on any bytes: it never crashes, a reading it gives is one
// the chart and the record file may take, and the reading's text (as the
// readouts and the record file show it) reads back as that reading.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reading/ReadingText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reading = ParseReading(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reading) return 0;
    if (!IsUsableReading(*reading)) std::abort();
    const std::string text = FormatReading(*reading);
    const auto again = ParseReading(text);
    if (!again) std::abort();
    // The text may round to its last decimal; it never reads as another number.
    if (std::fabs(*again - *reading) > 1e-6 + std::fabs(*reading) * 1e-15) std::abort();
    return 0;
}
