// Enter in the port list's text: typing a port's name and Enter connects to
// that port while disconnected; the dialog does not end.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "res/Strings.h"

namespace {

using wf::Click;

// Types `text` into the port list's edit field and presses Enter there.
void TypeAndEnter(TestLoggerDlg& dlg, const QString& text) {
    auto* box = dlg.Item<QComboBox>(res::IDC_PORT_LIST);
    ASSERT_NE(box, nullptr);
    dlg.SetFocusTo(res::IDC_PORT_LIST);
    ASSERT_EQ(dlg.GetFocusId(), res::IDC_PORT_LIST);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

TEST(PortListEnter, ConnectsToTheTypedPort) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort com3(env, 3);
    wf::HeldPort com5(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM3");  // the first port found

    TypeAndEnter(dlg, "COM5");
    EXPECT_FALSE(dlg.impl().ended);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.m_comm->PortNumber(), 5u);
    EXPECT_TRUE(com5.WaitForReader());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    EXPECT_TRUE(dlg.m_recording->IsFileOpen());

    // Connected, the lists are disabled; Enter elsewhere asks the exit question.
    env.prompter.QueueAnswer(plat::IDCANCEL);
    dlg.SetFocusTo(res::IDC_MODE_AVERAGE);
    QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(env.prompter.Boxes().empty());
    EXPECT_EQ(env.prompter.Boxes().back().text, "  确定要退出! ");
    EXPECT_TRUE(dlg.m_comm->IsOpen());
    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.m_comm->IsOpen());
}

// A typed name that no present port has is said, as Connect says it; the
// dialog stays, disconnected, with no record file.
TEST(PortListEnter, AnAbsentTypedPortIsSaidAndNothingEnds) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort com3(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const std::size_t before = env.prompter.Boxes().size();

    TypeAndEnter(dlg, "COM7");
    EXPECT_FALSE(dlg.impl().ended);
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    ASSERT_EQ(env.prompter.Boxes().size(), before + 1);
    // The short text comes first (a line about the port may follow it).
    EXPECT_EQ(env.prompter.Boxes().back().text.rfind(res::text::kNoPortChosen, 0), 0u) << env.prompter.Boxes().back().text;
    EXPECT_FALSE(std::filesystem::exists(env.dir() / "120118_153045.TXT"));
}

}  // namespace
