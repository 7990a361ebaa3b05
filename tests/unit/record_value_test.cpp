// The quick reading of a record line's number gives from_chars's double to
// the bit, or leaves the text to from_chars.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <optional>
#include <string>

#include "reading/ReadingText.h"
#include "records/RecordValue.h"

namespace {

// from_chars on the whole text: the double, or nothing when it fails or stops early.
std::optional<double> FromChars(const std::string& text) {
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

// Fails unless a quick answer is from_chars's double, sign of zero included.
void ExpectSameAsFromChars(const std::string& text, bool quick, double value) {
    if (!quick) return;
    const std::optional<double> want = FromChars(text);
    ASSERT_TRUE(want.has_value()) << text << " read quickly, but from_chars refuses it";
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*want)) << text;
}

struct ValueCase {
    const char* text;
    bool quick;  // read without from_chars
};

class PlainDecimal : public testing::TestWithParam<ValueCase> {};

TEST_P(PlainDecimal, QuickOnlyWhereExact) {
    double value = 12345.0;
    const bool quick = ReadPlainDecimal(GetParam().text, value);
    EXPECT_EQ(quick, GetParam().quick) << GetParam().text;
    ExpectSameAsFromChars(GetParam().text, quick, value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainDecimal,
    testing::Values(ValueCase{"10000012.300000", true}, ValueCase{"0.00000456789012", true},
                    ValueCase{"-0.250000", true}, ValueCase{"0.000000", true},
                    ValueCase{"-0.000000", true},  // a negative zero stays negative
                    ValueCase{"7", true},
                    ValueCase{"9007199254740992", true},        // 2^53: the last integer all doubles hold
                    ValueCase{"9007199254740993", false},       // 2^53 + 1 must be rounded
                    ValueCase{"900719925474099.3", false},      // the same digits with a point
                    ValueCase{"0.000000000000000001", true},   // 19 digits: the most an integer holds
                    ValueCase{"0.0000000000000000001", false},  // 20 digits
                    ValueCase{"1234567890123456789", false}, ValueCase{"00000000000000000001.5", false},
                    ValueCase{"0.1", true}, ValueCase{"1e5", false}, ValueCase{"1.5E-06", false},
                    ValueCase{".5", false}, ValueCase{"5.", false}, ValueCase{"-", false}, ValueCase{"", false},
                    ValueCase{"+1.5", false}, ValueCase{"--1", false}, ValueCase{"1.2.3", false},
                    ValueCase{"123.456x", false}, ValueCase{"12 3", false}, ValueCase{"inf", false},
                    ValueCase{"nan", false}, ValueCase{"0x1p3", false}, ValueCase{"1:5", false},
                    ValueCase{"1/5", false}));

// Digits and a point anywhere, 1 to 22 digits, as a record file may hold
// them: every quick answer is from_chars's, and every text of 15 digits or
// fewer (always below 2^53) is read quickly.
TEST(PlainDecimal, RandomDecimalsReadAsFromChars) {
    std::mt19937_64 gen(20240611);
    int quickCount = 0;
    for (int i = 0; i < 20000; ++i) {
        const int digits = static_cast<int>(gen() % 22) + 1;
        const int point = static_cast<int>(gen() % (digits + 1));  // digits before the point
        std::string text = gen() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && point > 0) text += '.';
            text += static_cast<char>('0' + gen() % 10);
        }
        double value = 0.0;
        const bool quick = ReadPlainDecimal(text, value);
        ExpectSameAsFromChars(text, quick, value);
        if (digits <= 15) {
            EXPECT_TRUE(quick) << text;
        }
        quickCount += quick;
        if (HasFailure()) return;
    }
    EXPECT_GT(quickCount, 10000);
}

// Readings the recorder writes: shortest round-trip text with at least six
// decimals, of instrument-like decimals and of any double at all.
TEST(PlainDecimal, WrittenReadingsReadAsFromChars) {
    std::mt19937_64 gen(7);
    std::uniform_int_distribution<int> exponent(-12, 12);
    int quickCount = 0;
    for (int i = 0; i < 20000; ++i) {
        double reading;
        if (i % 2 == 0) {
            // A decimal of up to 10 significant digits, as an instrument sends it.
            const std::string sent = std::to_string(static_cast<long long>(gen() % 10000000000)) + "E" +
                                     std::to_string(exponent(gen));
            reading = ParseReading(sent).value_or(0.0);
        } else {
            reading = std::bit_cast<double>(gen());
            if (!IsUsableReading(reading)) continue;
        }
        const std::string text = FormatReading(reading);
        double value = 0.0;
        const bool quick = ReadPlainDecimal(text, value);
        ExpectSameAsFromChars(text, quick, value);
        if (quick) {
            EXPECT_EQ(value, reading) << text;
        }
        quickCount += quick;
        if (HasFailure()) return;
    }
    EXPECT_GT(quickCount, 5000);
}

}  // namespace
