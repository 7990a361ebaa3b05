#include "records/RecordLoader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "reading/ReadingText.h"

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kBatch = 1 << 14;
// No record line comes near this; a longer line is skipped without keeping it.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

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

// "HH:MM:SS mmm value" with blanks or tabs between the fields and after the value.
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
    const auto [stop, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || stop != end || !IsUsableReading(value)) return false;
    msOfDay = ((h * 60LL + m) * 60 + s) * 1000 + ms;
    return true;
}

class RecordReader {
public:
    explicit RecordReader(const RecordBatchSink& sink) : m_sink(sink) { m_batch.reserve(kBatch); }

    // Takes the next bytes of the file; a line may be cut between two calls.
    void Feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const char* data = bytes.data();
            const void* hit = std::memchr(data, '\n', bytes.size());
            const void* cr = std::memchr(data, '\r', hit ? static_cast<const char*>(hit) - data : bytes.size());
            if (cr) hit = cr;
            if (!hit) {
                Carry(bytes);
                return;
            }
            const std::size_t n = static_cast<const char*>(hit) - data;
            if (m_carry.empty() && !m_overlong) {
                Line(bytes.substr(0, n));
            } else {
                Carry(bytes.substr(0, n));
                if (!m_overlong) Line(m_carry);
                else ++m_out.skipped;
                m_carry.clear();
                m_overlong = false;
            }
            bytes.remove_prefix(n + 1);
        }
    }

    LoadOutcome Finish() {
        // A last line without a line end is a line too.
        if (m_overlong) ++m_out.skipped;
        else if (!m_carry.empty()) Line(m_carry);
        m_carry.clear();
        Flush();
        return m_out;
    }

    LoadOutcome& Outcome() { return m_out; }

private:
    void Carry(std::string_view part) {
        if (m_overlong) return;
        if (m_carry.size() + part.size() > kMaxLineBytes) {
            m_overlong = true;
            m_carry.clear();
            return;
        }
        m_carry.append(part);
    }

    void Line(std::string_view line) {
        // The LF of a CR LF pair ends an empty line, which is nothing.
        if (line.empty() || line[0] == ';') return;
        std::int64_t msOfDay;
        double value;
        if (!ParseRecordLine(line, msOfDay, value)) {
            // Blank lines are nothing; anything else is not a record.
            if (line.find_first_not_of(" \t") != std::string_view::npos) ++m_out.skipped;
            return;
        }
        // A time more than half a day before the previous one is the next day;
        // a small step back is a clock adjustment and stays on the same day.
        std::int64_t arrival = m_dayBase + msOfDay;
        if (m_out.records > 0 && arrival < m_lastArrival - kDayMs / 2) {
            m_dayBase += kDayMs;
            arrival += kDayMs;
        }
        m_lastArrival = arrival;
        m_batch.push_back({value, arrival});
        ++m_out.records;
        if (m_batch.size() == kBatch) Flush();
    }

    void Flush() {
        if (!m_batch.empty() && m_sink) m_sink(m_batch);
        m_batch.clear();
    }

    const RecordBatchSink& m_sink;
    LoadOutcome m_out;
    std::vector<LoadedRecord> m_batch;
    std::string m_carry;
    bool m_overlong = false;
    std::int64_t m_dayBase = 0;
    std::int64_t m_lastArrival = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

LoadOutcome LoadRecordText(std::string_view text, const RecordBatchSink& sink) {
    RecordReader reader(sink);
    reader.Feed(text);
    LoadOutcome out = reader.Finish();
    out.opened = true;
    return out;
}

LoadOutcome LoadRecordFile(const std::string& path, const RecordBatchSink& sink) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        LoadOutcome failed;
        failed.error = std::strerror(errno);
        return failed;
    }
    RecordReader reader(sink);
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    for (;;) {
        const std::size_t n = std::fread(block.get(), 1, kBlockBytes, file.get());
        reader.Feed(std::string_view(block.get(), n));
        if (n < kBlockBytes) break;
    }
    if (std::ferror(file.get())) {
        LoadOutcome failed = reader.Finish();
        failed.error = std::strerror(errno);
        return failed;
    }
    LoadOutcome out = reader.Finish();
    out.opened = true;
    return out;
}
