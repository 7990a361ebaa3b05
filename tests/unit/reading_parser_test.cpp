// Lines into readings, and readings into their text form.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <optional>
#include <string>

#include "reading/ReadingText.h"
#include "serial/RecvBuffer.h"

namespace {

struct ParseCase {
    const char* name;
    std::string line;
    std::optional<double> reading;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Reading) {
    const ParseCase& c = GetParam();
    const std::optional<double> got = ParseReading(c.line);
    ASSERT_EQ(got.has_value(), c.reading.has_value()) << "line \"" << c.line << "\"";
    if (c.reading) {
        EXPECT_DOUBLE_EQ(*got, *c.reading) << "line \"" << c.line << "\"";
        EXPECT_EQ(std::signbit(*got), std::signbit(*c.reading)) << "line \"" << c.line << "\"";
    }
}

std::string Letters(std::size_t n) { return std::string(n, 'x'); }

INSTANTIATE_TEST_SUITE_P(
    Units, Parse,
    testing::Values(
        ParseCase{"CounterMHz", "10.000012 MHz", 10000012.0},
        ParseCase{"KHzNoBlank", "12.5KHz", 12500.0},
        ParseCase{"GHz", "1.5 GHz", 1500000000.0},
        ParseCase{"MicroHzNegative", "-0.25 uHz", -0.00000025},
        ParseCase{"MilliHz", "3 mHz", 0.003},
        ParseCase{"HzNotInTable", "12.5 Hz", 12.5},
        ParseCase{"SiKilo", "5.000 kHz", 5000.0},
        ParseCase{"UpperCaseKHzToo", "5.000 KHz", 5000.0},
        ParseCase{"UpperCaseMDiffers", "3 MHZ", 3.0},
        ParseCase{"TrailingLetter", "12.5 MHzX", 12.5},
        ParseCase{"LettersAroundAllCount", "M1H2z", 12000000.0},
        ParseCase{"VoltsUnscaled", "+1.23456789E+00 VDC", 1.23456789},
        // More letters than the unit text holds: dropped, never written past it.
        ParseCase{"ThousandLetters", Letters(1000) + "5", 5.0}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Numbers, Parse,
    testing::Values(
        ParseCase{"Plain", "5.0", 5.0},
        ParseCase{"CommaIgnored", "1,234.5", 1234.5},
        ParseCase{"SecondPointStops", "1.2.3", 1.2},
        // An instrument's words are no readings, however much they look like signs.
        ParseCase{"NoDigits", "ABC", std::nullopt},
        ParseCase{"ErrorWord", "ERR", std::nullopt},
        ParseCase{"OverloadWord", "OVLD", std::nullopt},
        ParseCase{"Dashes", "----", std::nullopt},
        ParseCase{"PointsAndSigns", "+-.", std::nullopt},
        ParseCase{"NoDigitsAtAll", "  :;", std::nullopt},
        ParseCase{"TwoSignsGiveZero", "+-5", 0.0},
        ParseCase{"InnerMinusStops", "5-3", 5.0},
        ParseCase{"PlusSign", "+7.25", 7.25},
        ParseCase{"LeadingPoint", ".5", 0.5},
        ParseCase{"LonePoint", ".", std::nullopt},
        ParseCase{"DigitsSplitByBlanks", "10.000 012 3 MHz", 10000012.3},
        ParseCase{"TimeLikeText", "12:30:45", 123045.0},
        ParseCase{"HighBytesIgnored", "\xB5" "1\xA0" "2.5\xFF", 12.5},
        ParseCase{"MinusZero", "-0.0", -0.0},
        ParseCase{"NulEndsLine", std::string("12.5\0" "999", 8), 12.5}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Exponents, Parse,
    testing::Values(
        ParseCase{"Multimeter", "+1.5E+03", 1500.0},
        ParseCase{"ThreeDigitExponent", "+1.00000012E+007", 10000001.2},
        ParseCase{"LowerCaseE", "2.5e-3", 0.0025},
        ParseCase{"UnsignedExponent", "4E2", 400.0},
        ParseCase{"PointBeforeE", "1.E2", 100.0},
        ParseCase{"ExponentThenUnitScales", "1.5E+03 MHz", 1500000000.0},
        ParseCase{"ExponentThenUnitNoBlank", "1.5E3KHz", 1500000.0},
        ParseCase{"ELetterWithoutDigits", "12.5E", 12.5},
        ParseCase{"ESignWithoutDigits", "12.5E+", 12.5},
        ParseCase{"EAfterBlankIsLetter", "12.5 E3", 12.53},
        ParseCase{"EBeforeDigitsIsLetter", "E5", 5.0},
        ParseCase{"EMakesUnitMismatch", "12.5 EMHz", 12.5},
        ParseCase{"NegativeExponentTiny", "1E-400", 0.0},
        ParseCase{"NegativeTiny", "-1E-400", -0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Overload and no-data markers, infinities and numbers too large: no reading.
INSTANTIATE_TEST_SUITE_P(
    NoReading, Parse,
    testing::Values(
        ParseCase{"Overload", "+9.9E+37", std::nullopt},
        ParseCase{"NoData", "+9.91E+37", std::nullopt},
        ParseCase{"NegativeOverload", "-9.9E+37", std::nullopt},
        ParseCase{"JustBelowMarker", "+9.89E+37", 9.89e37},
        ParseCase{"ScaledPastMarker", "1E30 GHz", std::nullopt},
        ParseCase{"ExponentOverflow", "1E400", std::nullopt},
        // Built with append: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
        ParseCase{"FourHundredDigits", std::string("1").append(399, '0'), std::nullopt},
        ParseCase{"FourHundredDigitsNegative", std::string("-").append(400, '9').append(" MHz"), std::nullopt},
        ParseCase{"FourHundredFractionDigits", std::string("0.").append(400, '0').append("1"), 0.0},
        ParseCase{"ThousandDigitLine", std::string(1013, '3'), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters that would spell a special value never reach the number text.
TEST(ParseReading, SpecialWordsAreLettersNotNumbers) {
    for (const char* line : {"inf", "-inf", "nan", "+NaN"}) EXPECT_FALSE(ParseReading(line).has_value()) << line;
    for (const char* line : {"0x1A", "-infinity 5", "0x10 MHz"}) {
        SCOPED_TRACE(line);
        const std::optional<double> got = ParseReading(line);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(std::isfinite(*got));
    }
    EXPECT_DOUBLE_EQ(*ParseReading("-infinity 5"), -5.0);
    EXPECT_DOUBLE_EQ(*ParseReading("0x10 MHz"), 10.0);  // unit text "xMHz" matches nothing
}

struct FormatCase {
    double value;
    const char* text;
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, Text) { EXPECT_EQ(FormatReading(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Readings, Format,
                         testing::Values(FormatCase{0.123457, "0.123457"}, FormatCase{0.12345649, "0.12345649"},
                                         FormatCase{0.0, "0.000000"}, FormatCase{-0.0, "-0.000000"},
                                         FormatCase{-0.0000004, "-0.0000004"}, FormatCase{-2.5e-07, "-0.00000025"},
                                         FormatCase{4.56789012e-06, "0.00000456789012"},
                                         FormatCase{-0.000000001, "-0.000000001"}, FormatCase{12345678.0, "12345678.000000"},
                                         FormatCase{10000012.3, "10000012.300000"}, FormatCase{-2.5, "-2.500000"},
                                         FormatCase{1.23456789, "1.23456789"},
                                         FormatCase{9.89e37, "98900000000000000550324407325369040896.000000"}));

TEST(FormatReading, HugeValuesGiveEveryDigit) {
    const std::string t = FormatReading(1e300);
    EXPECT_EQ(t.size(), 301u + 7u);
    EXPECT_EQ(t.substr(0, 4), "1000");
    EXPECT_EQ(t.substr(t.size() - 7), ".000000");
    const std::string m = FormatReading(-1.7976931348623157e308);
    EXPECT_EQ(m.size(), 1u + 309u + 7u);
    EXPECT_EQ(m.substr(0, 5), "-1797");
}

// The text reads back as the very same double, so records reload true.
TEST(FormatReading, TextReadsBackExactly) {
    for (double v : {0.0, 1.5, -3.25, 10000012.0, 10000012.3, 123456.789012, -0.0000004, 4.56789012e-06,
                     -2.5e-07, 1e-300, 0.1 + 0.2, 9.8e37, -1.7976931348623157e308}) {
        const std::string t = FormatReading(v);
        EXPECT_EQ(AtofText(t), v) << t;
        EXPECT_EQ(ParseReading(t).value_or(v + 1), v) << t;
    }
}

struct AtofCase {
    const char* text;
    double value;
};

class Atof : public testing::TestWithParam<AtofCase> {};

TEST_P(Atof, AsTheCLibraryReadsIt) {
    const double got = AtofText(GetParam().text);
    const double want = GetParam().value;
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
    } else {
        EXPECT_DOUBLE_EQ(got, want) << GetParam().text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Atof,
    testing::Values(AtofCase{"  \t12.5xyz", 12.5}, AtofCase{"-7", -7.0}, AtofCase{"+-7", 0.0}, AtofCase{"--7", 0.0},
                    AtofCase{"", 0.0}, AtofCase{"-", 0.0}, AtofCase{"abc", 0.0}, AtofCase{"1e", 1.0},
                    AtofCase{"1e+", 1.0}, AtofCase{"2E-2x", 0.02}, AtofCase{"0x1A", 26.0}, AtofCase{"-0x.8", -0.5},
                    AtofCase{"0x", 0.0}, AtofCase{"0xg", 0.0}, AtofCase{"inf", HUGE_VAL}, AtofCase{"-Infinity", -HUGE_VAL},
                    AtofCase{"nan", NAN}, AtofCase{"1e999", HUGE_VAL}, AtofCase{"-1e999", -HUGE_VAL},
                    AtofCase{"1e-999", 0.0}, AtofCase{"0.0000e999", 0.0}, AtofCase{"0x1p99999", HUGE_VAL},
                    AtofCase{"0x1p-99999", 0.0}, AtofCase{"12,5", 12.0}));

TEST(IsUsableReading, MarkersAndNonFinite) {
    EXPECT_TRUE(IsUsableReading(0.0));
    EXPECT_TRUE(IsUsableReading(-9.89e37));
    EXPECT_FALSE(IsUsableReading(9.9e37));
    EXPECT_FALSE(IsUsableReading(-9.91e37));
    EXPECT_FALSE(IsUsableReading(HUGE_VAL));
    EXPECT_FALSE(IsUsableReading(NAN));
}

}  // namespace

// A unit scales the decimal the instrument sent, rounded once, so the text
// of the reading shows the instrument's digits and nothing else.
TEST(ParseReading, UnitsScaleTheSentDecimalExactly) {
    const std::pair<const char*, double> cases[] = {
        {"10.000 012 3 MHz", 10000012.3}, {"9.9999998 MHz", 9999999.8}, {"+1.00000012E+001 MHz", 10000001.2},
        {"0.1 GHz", 100000000.0},         {"123.456 kHz", 123456.0},    {"0.3 mHz", 0.0003},
        {"-7.1 uHz", -0.0000071},         {"1e-320 GHz", 1e-311},       {"5e40 uHz", 5e34},
    };
    for (const auto& [line, want] : cases) {
        EXPECT_EQ(ParseReading(line).value_or(-1), want) << line;
        EXPECT_EQ(AtofText(FormatReading(want)), want) << line;
    }
    EXPECT_EQ(FormatReading(*ParseReading("10.000 012 3 MHz")), "10000012.300000");
    EXPECT_EQ(FormatReading(*ParseReading("9.9999998 MHz")), "9999999.800000");
    EXPECT_FALSE(ParseReading("9e30 GHz").has_value());  // beyond the overload marker
}

// Every unit, on decimals of 1 to 15 digits (all a double tells apart) with
// the point anywhere: the reading is the double of the sent decimal with the
// unit's power of ten in its exponent, as from_chars reads that text,
// whatever shortcut the scaling takes.
TEST(ParseReading, ScaledReadingIsTheDecimalWithTheUnitsExponent) {
    const std::pair<const char*, int> units[] = {{"GHz", 9}, {"MHz", 6}, {"kHz", 3}, {"mHz", -3}, {"uHz", -6}};
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        const int digits = 1 + static_cast<int>(random() % 15);
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        std::string number;
        if (const auto sign = random() % 6; sign < 2) number.push_back(sign == 0 ? '-' : '+');
        for (int i = 0; i <= digits; ++i) {
            if (i == point) number.push_back('.');
            if (i < digits) number.push_back(static_cast<char>('0' + random() % 10));
        }
        const int sentExponent = static_cast<int>(random() % 41) - 20;
        for (const auto& [unit, power] : units) {
            std::string line = number;
            line.append("E").append(std::to_string(sentExponent)).append(" ").append(unit);
            std::string decimal = number[0] == '+' ? number.substr(1) : number;
            decimal.append("e").append(std::to_string(sentExponent + power));
            double want = 0;
            std::from_chars(decimal.data(), decimal.data() + decimal.size(), want);
            const auto got = ParseReading(line);
            if (!IsUsableReading(want)) {
                ASSERT_FALSE(got.has_value()) << line;  // beyond the overload marker
                continue;
            }
            ASSERT_TRUE(got.has_value()) << line;
            ASSERT_EQ(*got, want) << line;
        }
    }
}
