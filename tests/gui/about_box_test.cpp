// The about box, opened from its menu item as a user would: its texts and
// icon, the ways it closes, and the main window unchanged afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "LoggerDlgHarness.h"
#include "app/AboutDlg.h"
#include "res/Resource.h"

namespace {

QAction* AboutAction(QWidget* window) {
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == "&About Quillon...") return a;
    return nullptr;
}

// What the open box showed.
struct Seen {
    bool open = false;
    std::string title;
    std::vector<std::string> labels;
    bool iconShown = false;
    bool okIsDefault = false;
    QSize clientSize;
    bool allTextFits = true;  // no label's text runs past its box
};

// Runs `open` (which blocks while the box is up); once the box is there, looks
// at it and closes it with `close`. A box that never closes fails the test
// instead of hanging it.
Seen OpenAndClose(const std::function<void()>& open, const std::function<void(QWidget*)>& close, QWidget* main) {
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == main || seen.open) return;
        seen.open = true;
        seen.title = box->windowTitle().toStdString();
        for (QLabel* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull()) seen.iconShown = true;
            if (!l->text().isEmpty()) seen.labels.push_back(l->text().toStdString());
            const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->fontMetrics().height();
            if (!l->text().isEmpty() && needed > l->height()) seen.allTextFits = false;
        }
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "OK") seen.okIsDefault = b->isDefault();
        seen.clientSize = box->size();
        close(box);
    });
    poll.start(10);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box != main) box->close();
    });
    watchdog.start(10000);
    open();
    return seen;
}

bool HasLabel(const Seen& s, const std::function<bool(const std::string&)>& pred) {
    for (const std::string& l : s.labels)
        if (pred(l)) return true;
    return false;
}

struct CloseWay {
    const char* name;
    std::function<void(QWidget*)> close;
};

class AboutBoxTest : public ::testing::TestWithParam<CloseWay> {};

TEST_P(AboutBoxTest, OpensFromItsMenuItemShowsNameVersionAndYearAndCloses) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    dlg.RefreshReadouts(7, 2.5);
    QAction* item = AboutAction(dlg.Window());
    ASSERT_NE(item, nullptr);

    const Seen seen = OpenAndClose([&] { item->trigger(); }, GetParam().close, dlg.Window());

    ASSERT_TRUE(seen.open);
    EXPECT_EQ(seen.title, "About Quillon Ver0.3");
    EXPECT_TRUE(HasLabel(seen, [](const std::string& l) { return l == "Quillon Ver 0.3"; }));
    // The build's version, as --version and the package give it.
    EXPECT_TRUE(HasLabel(seen, [](const std::string& l) { return l == std::string("Version ") + QUILLON_PROJECT_VERSION; }));
    EXPECT_TRUE(HasLabel(seen, [](const std::string& l) { return l.find("2012") != std::string::npos; }));
    EXPECT_TRUE(HasLabel(seen, [](const std::string& l) {
        return l.find("X axis") != std::string::npos && l.find("Y axis") != std::string::npos &&
               l.find("zoom") != std::string::npos && l.find("dragged") != std::string::npos;
    }));
    EXPECT_TRUE(seen.allTextFits);
    EXPECT_TRUE(seen.iconShown);
    EXPECT_TRUE(seen.okIsDefault);
    const plat::RECT size = dlg.MapDialogRect({0, 0, 323, 117});
    EXPECT_EQ(seen.clientSize, QSize(size.right, size.bottom));

    // Back in the main window, nothing changed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dlg.Window()->isVisible());
    EXPECT_FALSE(dlg.impl().ended);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "7");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "2.500000");
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Close, AboutBoxTest,
    ::testing::Values(
        CloseWay{"OkButton",
                 [](QWidget* box) {
                     for (QPushButton* b : box->findChildren<QPushButton*>())
                         if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
                 }},
        CloseWay{"Escape", [](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape); }},
        CloseWay{"Enter", [](QWidget* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return); }},
        CloseWay{"CloseBox", [](QWidget* box) { box->close(); }}),
    [](const ::testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.name); });

TEST(AboutBoxCommand, OnlyTheAboutIdOpensItWhateverItsLowBits) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto closeBox = [](QWidget* box) { box->close(); };
    for (plat::UINT id : {0x0010u, 0x0013u, 0x001Fu}) {
        const Seen seen = OpenAndClose([&] { dlg.OnSysCommand(id, 0); }, closeBox, dlg.Window());
        EXPECT_TRUE(seen.open) << id;
        EXPECT_EQ(seen.title, "About Quillon Ver0.3") << id;
    }
    for (plat::UINT id : {0x0020u, 0x0000u, 0xF120u}) {
        const Seen seen = OpenAndClose([&] { dlg.OnSysCommand(id, 0); }, closeBox, dlg.Window());
        EXPECT_FALSE(seen.open) << id;
        EXPECT_TRUE(dlg.HasWindow());
    }
}

}  // namespace
