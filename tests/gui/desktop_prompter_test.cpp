// The real message box of the desktop: a short message still leaves its
// title whole, with room for what a window manager draws beside it (an icon
// and up to three buttons, each about two lines square, in a bold
// title font), so no title reads "W...g!".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "platform/DesktopPrompter.h"
#include "platform/Prompter.h"
#include "res/Strings.h"

namespace {

struct Seen {
    std::string title;
    int width = 0;
};

// Shows the box through the desktop prompter and notes what it was like.
Seen Show(const std::string& text, const std::string& caption) {
    plat::InstallDesktopPrompter();
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen = {box->windowTitle().toStdString(), box->width()};
        box->reject();
    });
    poll.start(10);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    watchdog.start(10000);
    plat::MessageBox(0, text, caption, plat::MB_OK);
    plat::SetPrompter(nullptr);
    return seen;
}

struct ShortBox {
    const char* text;
    const char* caption;
};

class TitleRoom : public ::testing::TestWithParam<ShortBox> {};

TEST_P(TitleRoom, TheBoxLeavesItsTitleAndTheDecorationRoom) {
    const Seen seen = Show(GetParam().text, GetParam().caption);
    ASSERT_EQ(seen.title, GetParam().caption);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    const int need = fm.horizontalAdvance(QString::fromStdString(seen.title)) + 8 * fm.height();
    EXPECT_GE(seen.width, need) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Messages, TitleRoom,
                         ::testing::Values(ShortBox{res::text::kSaveNotNeeded, res::text::kPrompt},
                                           ShortBox{res::text::kNoPortChosen, res::text::kWarning},
                                           ShortBox{res::text::kFileCreateWrong, res::text::kWrong},
                                           ShortBox{" ", "Class CSerialLink"}));

}  // namespace
