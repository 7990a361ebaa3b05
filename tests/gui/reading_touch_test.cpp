// A reading touches only what it changes, on the real dialog with readings
// sent through a pty: a readout is repainted only when its text changes and
// then only where its glyphs differ (the screen still shows what a whole
// repaint would), and a steady view leaves the axis labels, the view buttons
// and the scroll bar untouched however many readings come.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "platform/qt/DialogImpl.h"

namespace {

using wf::Click;

// The paints a widget gets and the rectangle each covers.
class Paints : public QObject {
public:
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    std::vector<QRect> rects;
    std::size_t Count() const { return rects.size(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
};

class ReadingTouch : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    std::uint32_t sent = 0;

    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        ASSERT_TRUE(port.WaitForReader());
        // The first line after a reset is dropped.
        Send("0.0");
    }
    QLabel* Readout(int id) const { return dlg.Item<QLabel>(id); }
    // One reading, recorded and drawn: the count changes at every reading,
    // so Records' repaint says the window has drawn it.
    void Send(const std::string& value, Paints* records = nullptr) {
        const std::size_t drawn = records ? records->Count() : 0;
        ASSERT_TRUE(port.Send(value + "\r\n"));
        ++sent;
        ASSERT_TRUE(wf::WaitRecords(dlg, sent)) << value;
        if (records) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return records->Count() > drawn; }, kWaitMs)) << value;
        }
    }
    // How many times the program set something of each of these controls.
    std::uint64_t Sets(const std::vector<int>& ids) const {
        std::uint64_t n = 0;
        for (int id : ids) n += dlg.impl().Find(id)->sets;
        return n;
    }
    std::vector<int> ViewControlIds() const {
        std::vector<int> ids(std::begin(res::kYLabelIds), std::end(res::kYLabelIds));
        ids.insert(ids.end(), std::begin(res::kXLabelIds), std::end(res::kXLabelIds));
        for (int id : {res::IDC_HSCROLL, res::IDC_AUTO_Y, res::IDC_AUTO_X, res::IDC_X_SCROLL, res::IDC_CHART})
            ids.push_back(id);
        return ids;
    }
};

TEST_F(ReadingTouch, AReadoutIsRepaintedOnlyWhenItsTextChangesAndOnlyWhereItChanged) {
    Paints records(Readout(res::IDC_RECORDS));
    for (int i = 0; i < 3; ++i) Send("5.0", &records);
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "5.000000");
    Paints current(Readout(res::IDC_CURRENT)), high(Readout(res::IDC_MAXIMUM)), low(Readout(res::IDC_MINIMUM));
    // Ten readings of the same value: the count is drawn ten times, the
    // reading and the extremes, whose texts stay, not once.
    const std::size_t before = records.Count();
    for (int i = 0; i < 10; ++i) Send("5.0", &records);
    EXPECT_EQ(records.Count() - before, 10u);
    EXPECT_EQ(current.Count(), 0u);
    EXPECT_EQ(high.Count(), 0u);
    EXPECT_EQ(low.Count(), 0u);

    // A new value repaints Current, inside its frame.
    Send("6.25", &records);
    ASSERT_TRUE(QTest::qWaitFor([&] { return current.Count() > 0; }, kWaitMs));
    EXPECT_EQ(current.Count(), 1u);
    for (const QRect& r : current.rects) EXPECT_TRUE(Readout(res::IDC_CURRENT)->contentsRect().contains(r));

    // A count that moves its last digit repaints that digit's columns, not
    // the whole inside of the box.
    const QRect inside = Readout(res::IDC_RECORDS)->contentsRect();
    for (const QRect& r : std::vector<QRect>(records.rects.begin() + long(before), records.rects.end())) {
        EXPECT_TRUE(inside.contains(r));
        EXPECT_LT(r.width(), inside.width() / 2) << "the whole text was repainted for one digit";
    }
}

// What the screen shows of each readout after a run of readings repainted
// in parts is what the readout draws whole, the font shrunk for a long
// reading and grown again included.
TEST_F(ReadingTouch, PartRepaintsLeaveTheScreenAsAWholeRepaintWouldDrawIt) {
    Paints records(Readout(res::IDC_RECORDS));
    QWidget* window = dlg.Window();
    auto same = [&](QLabel* readout) {
        auto* shown = dynamic_cast<QImage*>(window->backingStore()->paintDevice());
        if (!shown) return false;
        const QImage whole = readout->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = whole.devicePixelRatio();
        const QPoint at = readout->mapTo(window, QPoint(0, 0));
        const QRect box(QPoint(qRound(at.x() * dpr), qRound(at.y() * dpr)), whole.size());
        return shown->copy(box).convertToFormat(QImage::Format_RGB32) == whole;
    };
    for (const char* value : {"5.0", "5.5", "-5.25", "123456.5", "7.00", "7.1", "-0.000001", "99999999.99", "1.00", "1.0",
                              "10000012.3", "10000013.1", "-1234567890.123", "2.00", "2.01", "-2.01"}) {
        Send(value, &records);
        for (int id : {res::IDC_RECORDS, res::IDC_CURRENT}) {
            QLabel* readout = Readout(id);
            EXPECT_TRUE(QTest::qWaitFor([&] { return same(readout); }, kWaitMs))
                << value << ": " << readout->text().toStdString();
        }
    }
}

TEST_F(ReadingTouch, ASteadyViewLeavesTheViewControlsUntouched) {
    Paints records(Readout(res::IDC_RECORDS));
    for (int i = 0; i < 5; ++i) Send("5.0", &records);
    // The chart has drawn the readings and a view tick has shown what follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_chart.ShownMax() == 5.0; }, kWaitMs));
    dlg.OnTimer(TIMER_VIEW);
    const std::vector<int> view = ViewControlIds();
    const std::vector<int> extremes = {res::IDC_MAXIMUM, res::IDC_MINIMUM, res::IDC_CURRENT};
    const std::uint64_t viewSets = Sets(view), extremeSets = Sets(extremes), recordSets = Sets({res::IDC_RECORDS});
    // Each reading, and a view tick after each, as the view timer would run it.
    for (int i = 0; i < 20; ++i) {
        Send("5.0", &records);
        dlg.OnTimer(TIMER_VIEW);
    }
    EXPECT_EQ(Sets(view) - viewSets, 0u);
    EXPECT_EQ(Sets(extremes) - extremeSets, 0u);
    EXPECT_EQ(Sets({res::IDC_RECORDS}) - recordSets, 20u);

    // A reading far off widens the Y axis: the labels follow.
    Send("500.0", &records);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_chart.ShownMax() == 500.0; }, kWaitMs));
    dlg.OnTimer(TIMER_VIEW);
    EXPECT_GT(Sets(view), viewSets);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "500.000000");
}

}  // namespace
