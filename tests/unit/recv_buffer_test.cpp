// Framing of received bytes into lines: one TakeLine step at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/RecvBuffer.h"

namespace {

using R = CRecvBuffer::TakeResult;

struct Step {
    R result;
    std::string line;  // checked for LineCut only
};

struct FramingCase {
    const char* name;
    std::string pending;
    std::vector<Step> steps;
    std::string left;  // bytes still pending after the steps
};

std::string Pending(const CRecvBuffer& b) { return std::string(b.Pending()); }

const char* Name(R r) {
    switch (r) {
        case R::Nothing: return "Nothing";
        case R::EndsStripped: return "EndsStripped";
        case R::TooShort: return "TooShort";
        case R::TooLong: return "TooLong";
        case R::LineCut: return "LineCut";
    }
    return "?";
}

class Framing : public testing::TestWithParam<FramingCase> {};

TEST_P(Framing, StepsAndLeftBytes) {
    const FramingCase& c = GetParam();
    CRecvBuffer buf;
    ASSERT_EQ(buf.Append(c.pending), c.pending.size());
    std::string line;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const R got = buf.TakeLine(line);
        EXPECT_STREQ(Name(got), Name(c.steps[i].result));
        if (c.steps[i].result == R::LineCut) {
            EXPECT_EQ(line, c.steps[i].line);
        }
    }
    EXPECT_EQ(Pending(buf), c.left);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, Framing,
    testing::Values(
        FramingCase{"Empty", "", {{R::Nothing, ""}}, ""},
        FramingCase{"OneByteWaits", "5", {{R::Nothing, ""}}, "5"},
        FramingCase{"OneLineEndWaits", "\r", {{R::Nothing, ""}}, "\r"},
        FramingCase{"EndedByCR", "12.5 kHz\r", {{R::LineCut, "12.5 kHz"}}, ""},
        FramingCase{"EndedByLF", "12.5\n", {{R::LineCut, "12.5"}}, ""},
        // The LF of the pair stays pending; alone it is a single byte, which waits.
        FramingCase{"EndedByCRLF", "10.000012 MHz\r\n", {{R::LineCut, "10.000012 MHz"}, {R::Nothing, ""}}, "\n"},
        FramingCase{"LFOfPairStrippedWithNextData", "10.000012 MHz\r\n5.0\r",
                    {{R::LineCut, "10.000012 MHz"}, {R::EndsStripped, ""}, {R::LineCut, "5.0"}}, ""},
        FramingCase{"LeadingPairsStrippedInOneStep", "\r\n\r\n5.0\r\n",
                    {{R::EndsStripped, ""}, {R::LineCut, "5.0"}, {R::Nothing, ""}}, "\n"},
        FramingCase{"LeadingRunThenPartial", "\n\r\r\n\nabc", {{R::EndsStripped, ""}, {R::Nothing, ""}}, "abc"},
        FramingCase{"PartialLineWaits", "1.23", {{R::Nothing, ""}, {R::Nothing, ""}}, "1.23"},
        FramingCase{"TwoLinesOneAtATime", "1.5\r\n2.5\r\n",
                    {{R::LineCut, "1.5"}, {R::EndsStripped, ""}, {R::LineCut, "2.5"}}, "\n"},
        FramingCase{"CROnlyLines", "1.0\r2.0\r3.0", {{R::LineCut, "1.0"}, {R::LineCut, "2.0"}, {R::Nothing, ""}}, "3.0"},
        FramingCase{"NulEndsLineText", "123\0xyz\r9.9\r"s, {{R::LineCut, "123"}, {R::LineCut, "9.9"}}, ""},
        FramingCase{"NulMakesLineShort", "12\0 345\r\n"s, {{R::TooShort, ""}}, "\n"},
        FramingCase{"TwoCharLineTooShort", "OK\r\n", {{R::TooShort, ""}}, "\n"},
        FramingCase{"OneCharLineTooShort", "a\n", {{R::TooShort, ""}}, ""},
        FramingCase{"ThreeCharLineCut", "abc\n", {{R::LineCut, "abc"}}, ""},
        FramingCase{"ShortThenLong", "ab\rxyz\r", {{R::TooShort, ""}, {R::LineCut, "xyz"}}, ""},
        FramingCase{"HighBytesKept", "\xB5V 1.0\r", {{R::LineCut, "\xB5V 1.0"}}, ""}),
    [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(RecvBufferBounds, FullAtMoreThan914AndReadRoomFollows) {
    CRecvBuffer buf;
    EXPECT_EQ(buf.ReadRoom(), 100u);
    EXPECT_EQ(buf.Append(std::string(914, 'x')), 914u);
    EXPECT_FALSE(buf.IsFull());
    EXPECT_EQ(buf.ReadRoom(), 100u);
    EXPECT_EQ(buf.Append(std::string(100, 'x')), 100u);
    EXPECT_EQ(buf.PendingBytes(), 1014u);
    EXPECT_TRUE(buf.IsFull());
    EXPECT_EQ(buf.ReadRoom(), 0u);
}

// 914 characters is the longest line that can wait whole whatever the reads;
// a longer one is dropped even when it arrived whole with its line end.
TEST(RecvBufferBounds, LinesUpToTheLimitAreCutLongerOnesDropped) {
    for (const auto& [length, want] : {std::pair{914u, R::LineCut}, {915u, R::TooLong}, {1013u, R::TooLong}}) {
        SCOPED_TRACE(length);
        CRecvBuffer buf;
        const std::string text(length, '7');
        ASSERT_EQ(buf.Append(text + "\r"), length + 1);
        std::string line;
        EXPECT_EQ(buf.TakeLine(line), want);
        EXPECT_EQ(line, want == R::LineCut ? text : std::string());
        EXPECT_EQ(buf.PendingBytes(), 0u);
    }
}

TEST(RecvBufferBounds, AppendNeverPassesTheArray) {
    CRecvBuffer buf;
    ASSERT_EQ(buf.Append(std::string(1014, 'a')), 1014u);
    EXPECT_EQ(buf.Append(std::string(100, 'b')), 10u);
    EXPECT_EQ(buf.PendingBytes(), CRecvBuffer::kCapacity);
    EXPECT_EQ(buf.Append(std::string("c")), 0u);
    EXPECT_EQ(buf.PendingBytes(), CRecvBuffer::kCapacity);
    EXPECT_EQ(Pending(buf), std::string(1014, 'a') + std::string(10, 'b'));
}

// A stream fed in 100-byte reads, every complete line taken after each read:
// every line comes out once, in order, and nothing is left but a partial tail.
TEST(RecvBufferStream, ReadsOf100BytesLoseNoLine) {
    std::string stream;
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        sent.push_back(std::to_string(i * 37) + ".125 MHz");
        stream += sent.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    stream += "99.5";

    CRecvBuffer buf;
    std::vector<std::string> got;
    std::string line;
    for (std::size_t pos = 0; pos < stream.size();) {
        ASSERT_FALSE(buf.IsFull());
        const std::size_t n = std::min<std::size_t>(buf.ReadRoom(), stream.size() - pos);
        ASSERT_EQ(buf.Append(std::string_view(stream).substr(pos, n)), n);
        pos += n;
        for (R r; (r = buf.TakeLine(line)) != R::Nothing;)
            if (r == R::LineCut) got.push_back(line);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(Pending(buf), "99.5");
}

}  // namespace
