// The messages the program has only in Chinese, as a user reads them: the
// original alone under a Chinese message locale, the original and a line in
// English under any other. The exit question and the demo note through the
// real dialog, the memory warning through the real chart with its store
// refused, each read from the scripted prompter; and the real message box
// showing the two-language text whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "TextFit.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "chart/PlotCtrl.h"
#include "platform/DesktopPrompter.h"
#include "res/Strings.h"

// Arrays asked for without exceptions fail while this is set: the chart's
// store then finds no memory, as on a machine that has none to give.
std::atomic<bool> g_refuseArrays{false};

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (g_refuseArrays) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using wf::Click;

// The locale variables of one user; nullptr: not set.
struct Locale {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool chinese;  // the messages stand alone
};

const Locale kLocales[] = {
    {"zh_CN.UTF-8", nullptr, nullptr, true},
    {nullptr, nullptr, "zh_TW.UTF-8", true},
    {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},   // the message locale decides
    {"", "", "zh_HK.UTF-8", true},                   // set but empty counts as not set
    {"C.UTF-8", nullptr, "zh_CN.UTF-8", false},      // LC_ALL before all else
    {nullptr, "de_DE.UTF-8", "zh_CN.UTF-8", false},
    {nullptr, nullptr, "en_GB.UTF-8", false},
    {nullptr, nullptr, nullptr, false},
    {nullptr, nullptr, "C", false},
};

// Sets (or removes) the three variables for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const Locale& l) {
        Set("LC_ALL", l.lcAll, m_all);
        Set("LC_MESSAGES", l.lcMessages, m_messages);
        Set("LANG", l.lang, m_lang);
    }
    ~ScopedLocale() {
        Restore("LC_ALL", m_all);
        Restore("LC_MESSAGES", m_messages);
        Restore("LANG", m_lang);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    static void Set(const char* name, const char* value, std::optional<std::string>& old) {
        if (const char* v = std::getenv(name)) old = v;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    static void Restore(const char* name, const std::optional<std::string>& old) {
        if (old)
            ::setenv(name, old->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> m_all, m_messages, m_lang;
};

std::string Name(const Locale& l) {
    auto v = [](const char* s) { return s ? "'" + std::string(s) + "'" : std::string("unset"); };
    return "LC_ALL=" + v(l.lcAll) + " LC_MESSAGES=" + v(l.lcMessages) + " LANG=" + v(l.lang);
}

TEST(MessageLanguage, TheMessageLocaleDecides) {
    for (const Locale& l : kLocales) {
        ScopedLocale locale(l);
        EXPECT_EQ(res::text::ChineseMessages(), l.chinese) << Name(l);
    }
}

// What each box shows, under a Chinese locale and under any other.
struct Shown {
    const char* text;
    const char* caption;
};
constexpr Shown kExitZh{"  确定要退出! ", "提示"};
constexpr Shown kExitEn{"  确定要退出! \nExit Quillon?", "提示 Prompt"};
constexpr Shown kDemoZh{"注意: 演示过程的输入数据由数学函数产生,\r\n除没有数据写入磁盘文件外,\r\n其他与正常无异.", "Prompt"};
constexpr Shown kDemoEn{"注意: 演示过程的输入数据由数学函数产生,\r\n除没有数据写入磁盘文件外,\r\n其他与正常无异.\n"
                        "Note: in the demo the readings come from a mathematical function; nothing is written to a "
                        "file, all else works as usual.",
                        "Prompt"};
constexpr Shown kMemoryZh{"  内存不足!  ", "警告!"};
constexpr Shown kMemoryEn{"  内存不足!  \nNot enough memory for the chart.", "警告! Warning!"};

const Locale& Chinese() { return kLocales[0]; }
const Locale& English() { return kLocales[6]; }

void ExpectBox(const ScriptedPrompter::Box& box, const Shown& shown) {
    EXPECT_EQ(box.text, shown.text);
    EXPECT_EQ(box.caption, shown.caption);
}

TEST(MessageLanguage, TheExitQuestionWhileConnected) {
    for (const auto& [locale, shown] : {std::pair{Chinese(), kExitZh}, std::pair{English(), kExitEn}}) {
        SCOPED_TRACE(Name(locale));
        LoggerDlgEnv env;
        ScopedLocale lang(locale);
        wf::HeldPort port(env, 3);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        env.prompter.Clear();
        env.prompter.QueueAnswer(plat::IDCANCEL);
        dlg.Window()->close();
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        ExpectBox(env.prompter.Boxes()[0], shown);
        EXPECT_EQ(env.prompter.Boxes()[0].type, plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2);
        EXPECT_TRUE(dlg.m_comm->IsOpen());
        Click(dlg, res::IDC_CONNECT);
    }
}

TEST(MessageLanguage, TheDemoNote) {
    for (const auto& [locale, shown] : {std::pair{Chinese(), kDemoZh}, std::pair{English(), kDemoEn}}) {
        SCOPED_TRACE(Name(locale));
        LoggerDlgEnv env;
        ScopedLocale lang(locale);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        env.prompter.Clear();
        Click(dlg, res::IDC_DEMO);
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        ExpectBox(env.prompter.Boxes()[0], shown);
        EXPECT_TRUE(dlg.m_bDemo);
        Click(dlg, res::IDC_DEMO);
    }
}

TEST(MessageLanguage, TheChartsMemoryWarning) {
    for (const auto& [locale, shown] : {std::pair{Chinese(), kMemoryZh}, std::pair{English(), kMemoryEn}}) {
        SCOPED_TRACE(Name(locale));
        ScopedLocale lang(locale);
        ScriptedPrompter prompter;
        g_refuseArrays = true;
        CPlotCtrl chart;
        g_refuseArrays = false;
        EXPECT_FALSE(chart.HasStorage());
        ASSERT_EQ(prompter.Boxes().size(), 1u);
        ExpectBox(prompter.Boxes()[0], shown);
        EXPECT_EQ(prompter.Boxes()[0].type, plat::MB_OK);
    }
    // With memory to give, no word.
    ScriptedPrompter prompter;
    CPlotCtrl chart;
    EXPECT_TRUE(chart.HasStorage());
    EXPECT_TRUE(prompter.Boxes().empty());
}

// The real box shows the two-language question whole, in the window's font
// and at the screen's scale.
TEST(MessageLanguage, TheDesktopBoxShowsBothLinesWhole) {
    ScopedLocale lang(English());
    plat::InstallDesktopPrompter();
    std::string seenText, seenTitle;
    std::vector<std::string> clipped = {"no box"};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seenText = box->text().toStdString();
        seenTitle = box->windowTitle().toStdString();
        clipped = textfit::ClippedTexts(box);
        box->reject();
    });
    poll.start(10);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    watchdog.start(10000);
    plat::MessageBox(0, res::text::Readable(res::text::kExitQuestion), res::text::ReadableCaption(res::text::kExitCaption),
                     plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2);
    plat::SetPrompter(nullptr);
    EXPECT_EQ(seenText, kExitEn.text);
    EXPECT_EQ(seenTitle, kExitEn.caption);
    EXPECT_TRUE(clipped.empty()) << clipped.front();
}

}  // namespace
