// Receive handling on the real dialog: lines sent on a held pty or by the real
// fake instrument reach the readouts, the chart and the record file, the
// first after each reset dropped.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QObject>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RecordingAccess.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "platform/Messages.h"
#include "serial/RecvBuffer.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

constexpr const char* kBufferFull = "  COM buffer is full! Datas maybe lost...  ";

// Connected to COM3 at 15:30:45, the line set up and listened to.
class Receive : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;

    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        ASSERT_TRUE(port.WaitForReader());
    }
    fs::path File() const { return env.dir() / "120118_153045.TXT"; }
    std::vector<std::string> FileLines() const { return wf::SplitLines(ReadWholeFile(File())); }
    // Sends bytes and waits until the counter shows n.
    void SendAndWait(const std::string& bytes, std::uint32_t n) {
        ASSERT_TRUE(port.Send(bytes));
        ASSERT_TRUE(wf::WaitRecords(dlg, n)) << "count " << dlg.m_recording->RecordCount() << " after " << bytes;
    }
    double Sample(std::int64_t i) const { return dlg.m_chart.Store().Samples()[static_cast<std::size_t>(i)]; }
};

TEST_F(Receive, TheFirstLineIsDroppedThenEachIsCountedShownChartedAndRecorded) {
    SendAndWait("10.0 MHz\r\n", 1);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "-");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 0);
    EXPECT_EQ(ReadWholeFile(File()), wf::kHeader);

    clock.Set(wf::Time(15, 30, 46, 7));
    SendAndWait("11.0 MHz\r\n", 2);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "2");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "11000000.000000");
    ASSERT_EQ(dlg.m_chart.Store().Count(), 1);
    EXPECT_EQ(Sample(0), 11000000.0);
    EXPECT_EQ(ReadWholeFile(File()), std::string(wf::kHeader) + "15:30:46 007 11000000.000000\r\n");

    clock.Set(wf::Time(9, 5, 3, 999));
    SendAndWait("12.0 MHz\r\n", 3);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "3");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "12000000.000000");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 2);
    EXPECT_EQ(FileLines().back(), "09:05:03 999 12000000.000000");
}

// The first line is dropped whatever it holds: a tail with no digit or too
// short to read takes the drop, and the first reading after it is recorded.
TEST_F(Receive, TheFirstLineIsDroppedEvenWhenItGivesNoReading) {
    SendAndWait("z\r\n1.5\r\n", 2);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "1.500000");
    EXPECT_EQ(ReadWholeFile(File()), std::string(wf::kHeader) + "15:30:45 000 1.500000\r\n");
    Click(dlg, res::IDC_CONNECT);
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(port.WaitForReader());
    SendAndWait("MHz\r\n2.5\r\n", 2);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "2.500000");
}

// The line hangs up right after the instrument's last lines, before the
// window has handled their notification (the lines of 10 ms gather into
// one): the line throws its queue away at the hang-up, yet they are in the
// file, as at a Disconnect. No event is handled until the unplug.
TEST_F(Receive, AnUnplugRightAfterTheLastLinesKeepsThemAll) {
    std::string bytes, expected = wf::kHeader;
    for (int i = 1; i <= 5; ++i) {
        bytes += std::to_string(i) + ".5\r\n";
        if (i > 1) expected += "15:30:45 000 " + std::to_string(i) + ".500000\r\n";
    }
    ASSERT_TRUE(port.Send(bytes));
    ASSERT_TRUE(port.WaitTaken()) << "the bytes waited in the line for the window";
    port.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_comm->IsOpen(); }, kWaitMs));
    EXPECT_EQ(dlg.m_recording->RecordCount(), 5u);
    EXPECT_EQ(ReadWholeFile(File()), expected);
}

// Lines as a frequency counter and a multimeter send them, and lines that
// give no reading: each row is one write; the count grows by the readings.
TEST_F(Receive, CounterAndMultimeterLinesGiveTheirReadings) {
    SendAndWait("+0.0\r\n", 1);
    struct Case {
        const char* bytes;
        std::uint32_t readings;
        const char* current;
    };
    const Case cases[] = {
        {"10.000 012 3 MHz\r\n", 1, "10000012.300000"},
        {"12.5KHz\r\n", 1, "12500.000000"},
        {"3 mHz\r\n", 1, "0.003000"},
        // Every significant digit of a small reading reaches readout and file.
        {"-0.25 uHz\r\n", 1, "-0.00000025"},
        {"+1.23456789E+00\r\n", 1, "1.23456789"},
        {"+4.56789012E-06 VDC\r\n", 1, "0.00000456789012"},
        {"-2.5E-07\r\n", 1, "-0.00000025"},
        // An instrument's words are no readings; kHz scales as KHz does.
        {"ERR\r\nOVLD\r\n----\r\n5.000 kHz\r\n", 1, "5000.000000"},
        {"+1.00000012E+007\r\n", 1, "10000001.200000"},
        {"-4.5E-03 VDC\r\n", 1, "-0.004500"},
        {"1,234.5\r\n", 1, "1234.500000"},
        // Too short, an overload marker and a no-data marker give nothing.
        {"OK\r\n+9.9E+37\r\n9.91E+37\r\n7.25\r\n", 1, "7.250000"},
    };
    std::uint32_t count = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        count += c.readings;
        SendAndWait(c.bytes, count);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), c.current);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), std::to_string(count));
        const std::string last = FileLines().back();
        EXPECT_EQ(last.substr(last.find(' ', 9) + 1), c.current);
    }
    EXPECT_EQ(FileLines().size(), 1u + count - 1);
    EXPECT_EQ(dlg.m_chart.Store().Count(), count - 1);
}

// A new recording's first reading is drawn at once: a dot on the chart with
// the Y labels around it, not the labels of the recording before.
TEST_F(Receive, ANewRecordingsFirstReadingIsADotAmongItsLabels) {
    SendAndWait("1.0\r\n2.0\r\n3.0\r\n4.0\r\n", 4);
    const auto labelShows = [&](int i, const std::string& text) {
        return QTest::qWaitFor([&] { return dlg.GetDlgItemText(dlg.m_pYLabel[i]) == text && dlg.IsDlgItemVisible(dlg.m_pYLabel[i]); }, kWaitMs);
    };
    ASSERT_TRUE(labelShows(0, "2.0 -"));

    Click(dlg, res::IDC_CONNECT);
    clock.Set(wf::Time(15, 31, 0, 0));
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    SendAndWait("12.0 MHz\r\n12.5 MHz\r\n", 2);  // the first line dropped: one reading
    ASSERT_EQ(dlg.m_chart.Store().Count(), 1);
    // 12.5 MHz +-125 kHz in steps of 50 kHz.
    const char* texts[] = {"12350000 -", "12400000 -", "12450000 -", "12500000 -", "12550000 -", "12600000 -", "12650000 -"};
    ASSERT_TRUE(labelShows(3, texts[3])) << dlg.GetDlgItemText(dlg.m_pYLabel[3]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dlg.GetDlgItemText(dlg.m_pYLabel[i]), texts[i]);
    EXPECT_FALSE(dlg.IsDlgItemVisible(dlg.m_pYLabel[7]));

    // The dot stands on the row of the middle label (within the pixel the
    // value's rounding may move it), at the left edge.
    const QImage img = dlg.Item(res::IDC_CHART)->grab().toImage();
    const int row = dlg.m_chart.YTickRow(3);
    auto red = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000u; };
    for (int x = 0; x < 5; ++x)
        for (int y = row - 1; y <= row + 1; ++y) EXPECT_TRUE(red(x, y)) << x << "," << y;
    for (int y = row - 1; y <= row + 1; ++y) EXPECT_FALSE(red(5, y)) << y;
    EXPECT_FALSE(red(2, row - 4));
    EXPECT_FALSE(red(2, row + 4));
}

// A flood: the held line written as fast as the window takes it, from a
// thread of the test, until the test says stop. The window keeps drawing its
// readouts and its chart while it takes every line.
class Flood : public Receive {
protected:
    // Counts the paints of one widget.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    };

    void StartWriting() {
        m_writer = std::thread([this] {
            // Whole lines in batches of about a tty's buffer, each value its own.
            std::string batch;
            std::uint64_t lines = 0;
            while (!m_stop) {
                batch.clear();
                for (; batch.size() < 4000; ++lines) batch += "+1." + std::to_string(100000 + lines % 900000) + "E+00\r\n";
                if (!port.Send(batch)) break;
                m_written = lines;
            }
            m_done = true;
        });
    }
    // Lines written; the writer's last batch waits for the window to take it.
    std::uint64_t StopWriting() {
        m_stop = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_done.load(); }, kWaitMs));
        if (m_writer.joinable()) m_writer.join();
        return m_written;
    }
    void TearDown() override {
        if (m_writer.joinable()) StopWriting();
    }

private:
    std::thread m_writer;
    std::atomic<bool> m_stop{false}, m_done{false};
    std::atomic<std::uint64_t> m_written{0};
};

TEST_F(Flood, TheWindowKeepsDrawingAndTakesEveryLine) {
    Paints chartPaints, countPaints;
    dlg.Item(res::IDC_CHART)->installEventFilter(&chartPaints);
    dlg.Item(res::IDC_RECORDS)->installEventFilter(&countPaints);
    StartWriting();
    // The window's queue fills from the first lines of a flood on; once it
    // is well under way, paints are counted over a few seconds of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_recording->RecordCount() >= 20000; }, kWaitMs));
    chartPaints.count = countPaints.count = 0;
    const std::uint32_t before = dlg.m_recording->RecordCount();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < 3.0) QTest::qWait(20);
    const double seconds = elapsed();
    const std::uint32_t readings = dlg.m_recording->RecordCount() - before;
    // The chart draws five times a second and the readouts tens of times;
    // half the chart's pace is a window that never stood still.
    EXPECT_GE(chartPaints.count, 2.5 * seconds) << readings << " readings in " << seconds << " s";
    EXPECT_GE(countPaints.count, 2.5 * seconds) << readings << " readings in " << seconds << " s";
    EXPECT_GT(readings, 100u * static_cast<std::uint32_t>(chartPaints.count)) << "no flood";

    // Every line written is counted, the first dropped.
    const std::uint64_t written = StopWriting();
    ASSERT_TRUE(wf::WaitRecords(dlg, static_cast<std::uint32_t>(written)))
        << dlg.m_recording->RecordCount() << " of " << written;
    EXPECT_EQ(dlg.m_chart.Store().Count(), static_cast<std::int64_t>(written) - 1);
}

// Lines that arrive together are all taken at once, whatever their ends.
TEST_F(Receive, SeveralLinesInOneWriteAreAllTaken) {
    SendAndWait("10.0 MHz\r\n", 1);
    SendAndWait("11.0 MHz\r\n12.0 MHz\r\n", 3);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 2);
    SendAndWait("1.5\r2.5\n3.5\r\n\r\n4.5\n", 7);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 6);
    EXPECT_EQ(Sample(5), 4.5);
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "15:30:45 000 11000000.000000");
    EXPECT_EQ(lines[2], "15:30:45 000 12000000.000000");
    EXPECT_EQ(lines[6], "15:30:45 000 4.500000");
}

// Clear All empties the chart and the counter but loses no reading: the
// next line is counted, drawn and written.
TEST_F(Receive, ClearAllDuringAConnectionKeepsEveryLine) {
    SendAndWait("1.0\r\n2.0\r\n3.0\r\n", 3);
    Click(dlg, res::IDC_CLEAR_ALL);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 0);

    SendAndWait("4.0\r\n", 1);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "1");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 1);
    EXPECT_EQ(FileLines().back(), "15:30:45 000 4.000000");
    EXPECT_EQ(FileLines().size(), 4u);  // header and three readings

    for (int i = 0; i < 3; ++i) Click(dlg, res::IDC_CLEAR_ALL);
    SendAndWait("5.0\r\n", 1);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "1");
    EXPECT_EQ(FileLines().back(), "15:30:45 000 5.000000");
    EXPECT_EQ(FileLines().size(), 5u);
}

TEST_F(Receive, DisconnectAfterLinesKeepsTheFileAndSaysSo) {
    SendAndWait("1.0\r\n2.0\r\n", 2);
    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text,
              " Datas have been saved to file \" " + fs::absolute(File()).string() + " \"");
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Prompt");
    EXPECT_EQ(ReadWholeFile(File()), std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n");
    EXPECT_FALSE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
    EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "2");
}

// Lines that have reached the port but whose notification has not been
// handled yet are recorded at a stop, before the port closes: the stop comes
// right after the write, with no event handled in between.
class AStopTakesTheWaitingLines : public Receive, public ::testing::WithParamInterface<const char*> {};

TEST_P(AStopTakesTheWaitingLines, AllButTheFirstAreInTheFile) {
    std::string bytes, expected = wf::kHeader;
    for (int i = 1; i <= 5; ++i) {
        bytes += std::to_string(i) + ".5\r\n";
        if (i > 1) expected += "15:30:45 000 " + std::to_string(i) + ".500000\r\n";
    }
    ASSERT_TRUE(port.Send(bytes));
    if (std::string(GetParam()) == "Disconnect")
        Click(dlg, res::IDC_CONNECT);
    else
        dlg.OnFileExit();  // the exit question is answered with OK

    EXPECT_FALSE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.m_recording->RecordCount(), 5u);
    EXPECT_EQ(ReadWholeFile(File()), expected);
    ASSERT_FALSE(env.prompter.Boxes().empty());
    EXPECT_EQ(env.prompter.Boxes().back().text,
              " Datas have been saved to file \" " + fs::absolute(File()).string() + " \"");
}

INSTANTIATE_TEST_SUITE_P(Stops, AStopTakesTheWaitingLines, ::testing::Values("Disconnect", "Exit"));

// A notification for another port number, or with the port closed, changes
// nothing: no byte is read, no lamp lit.
TEST_F(Receive, ANotificationForAnotherPortChangesNothing) {
    SendAndWait("1.0\r\n2.0\r\n", 2);
    // The line's own notifications now carry a number the dialog does not
    // listen to, so the next bytes wait in the queue.
    dlg.m_connectedPort = 4;
    ASSERT_TRUE(port.Send("3.0\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_comm->InputQueueBytes() == 5; }, kWaitMs));
    dlg.m_nRxLamp = LAMP_OFF;
    const std::uint32_t pending = dlg.m_recording->PendingBytes();

    dlg.OnCommReceive(3, 0);
    EXPECT_EQ(dlg.m_comm->InputQueueBytes(), 5u);
    EXPECT_EQ(dlg.m_recording->PendingBytes(), pending);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 2u);
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_OFF);

    dlg.OnCommReceive(4, 0);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 3u);
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_ON);
    EXPECT_EQ(dlg.m_comm->InputQueueBytes(), 0u);

    Click(dlg, res::IDC_CONNECT);
    dlg.m_nRxLamp = LAMP_OFF;
    dlg.OnCommReceive(4, 0);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 3u);
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_OFF);
}

// Bytes with no line end beyond the buffer's limit: they are thrown away with
// one warning, and no second warning opens while it is up, however many
// notifications come inside its message loop.
TEST_F(Receive, AFullBufferWarnsOnceAndReadingGoesOn) {
    SendAndWait("1.0\r\n", 1);
    std::size_t warningsInside = 0;
    env.prompter.whileShowing = [&](const ScriptedPrompter::Box& box) {
        if (box.text != kBufferFull) return;
        // A second over-long line after the end of the first, then a reading
        // that shows when the handler has been through all of it.
        ASSERT_TRUE(port.Send(std::string("\r\n").append(3000, '7').append("\r\n5.5\r\n")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_CURRENT) == "5.500000"; }, kWaitMs));
        warningsInside = env.prompter.CountText(kBufferFull);
    };
    ASSERT_TRUE(port.Send(std::string(1000, '7')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.prompter.CountText(kBufferFull) == 1; }, kWaitMs));
    EXPECT_EQ(warningsInside, 1u);
    EXPECT_EQ(env.prompter.Boxes().back().caption, "Warning!");
    EXPECT_LE(dlg.m_recording->PendingBytes(), CRecvBuffer::kFullLimit);

    env.prompter.whileShowing = nullptr;
    ASSERT_TRUE(port.Send("\r\n8.5\r\n9.5\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_CURRENT) == "9.500000"; }, kWaitMs));
    EXPECT_EQ(FileLines().back(), "15:30:45 000 9.500000");
    EXPECT_EQ(env.prompter.CountText(kBufferFull), 1u);
}

// The disk fills while recording: one message with the reason, the file is
// closed, and the chart and readouts keep following the instrument.
TEST_F(Receive, AFailedRecordWriteSaysSoOnceAndAcquisitionGoesOn) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    ASSERT_TRUE(RecordingTestAccess::File(*dlg.m_recording).Open("/dev/full"));
    SendAndWait("1.0\r\n2.0\r\n3.0\r\n", 3);
    SendAndWait("4.0\r\n", 4);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
    EXPECT_NE(env.prompter.Boxes()[0].text.find("No space left on device"), std::string::npos)
        << env.prompter.Boxes()[0].text;
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "4");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "4.000000");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_TRUE(dlg.m_comm->IsOpen());

    Click(dlg, res::IDC_CONNECT);  // nothing open to keep or delete: no further message
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);
}

// The real instrument as fast as the line goes: every line is taken, in
// order, none lost, while the window keeps handling its other messages.
TEST(ReceiveFromTheInstrument, AFloodOfLinesIsRecordedCompletely) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::Instrument instrument;
    constexpr std::uint32_t kLines = 3000;
    ASSERT_TRUE(instrument.Start(env, 3, {"--style", "dmm", "--rate", "max", "--count", std::to_string(kLines)}));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(wf::WaitRecords(dlg, kLines)) << dlg.m_recording->RecordCount();
    ASSERT_TRUE(instrument.WaitForStderr("sent " + std::to_string(kLines) + " lines"));

    std::vector<std::string> expected;
    for (const std::string& line : wf::SplitLines(instrument.Sent())) {
        auto reading = ParseReading(line);
        ASSERT_TRUE(reading.has_value()) << line;
        expected.push_back(FormatReading(*reading));
    }
    ASSERT_EQ(expected.size(), kLines);
    const auto lines = wf::SplitLines(ReadWholeFile(env.dir() / "120118_153045.TXT"));
    ASSERT_EQ(lines.size(), kLines);  // the header and every line but the first
    for (std::uint32_t i = 1; i < kLines; ++i) ASSERT_EQ(lines[i], "15:30:45 000 " + expected[i]) << i;
    EXPECT_EQ(dlg.m_chart.Store().Count(), kLines - 1);
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

}  // namespace
