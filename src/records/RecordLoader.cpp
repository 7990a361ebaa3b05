#include <array>
#include <cstring>
#include <string_view>

#include "chart/PlotCtrl.h"
#include "records/RecordFormat.h"
#include "serial/NumberText.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void LoadRecordFile(std::FILE* stream, CPlotCtrl& chart, std::uint32_t& recordCount) {
    if (!stream) return;
    // A longer line comes in pieces of 199 characters, each read as a line.
    std::array<char, 200> line;
    while (std::fgets(line.data(), static_cast<int>(line.size()), stream)) {
        const std::size_t len = std::strlen(line.data());
        if (len == 0 || line[0] == ';') continue;

        // The value is the text from the last blank or tab up to the last
        // digit; a CR, the LF and anything behind the number fall away.
        std::size_t end = len;
        while (end > 0 && !IsDigit(line[end - 1])) --end;
        if (end == 0) continue;
        std::size_t start = end - 1;
        while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t') --start;

        const double value = AtofText(std::string_view(line.data() + start, end - start));
        // An edited or foreign file may hold "inf" or an overload marker; as
        // samples they would wreck the chart's range, so they are no records.
        if (!IsUsableReading(value)) continue;
        chart.AppendSample(value);
        ++recordCount;
    }
}
