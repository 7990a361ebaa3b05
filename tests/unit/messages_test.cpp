// Posted messages: delivery by handle from any thread, dropped once the window is gone.
#include <gtest/gtest.h>

#include <thread>

#include "Wait.h"
#include "platform/Messages.h"

using namespace std::chrono_literals;

TEST(Messages, PostFromAnotherThreadReachesTheWindow) {
    MessageRecorder rec;
    std::thread t([&] { EXPECT_TRUE(plat::PostMessage(rec.hwnd(), plat::WM_USER + 618, 3, 0)); });
    auto m = rec.WaitFor(plat::WM_USER + 618, kWait);
    // Joined before the first ASSERT: a failed ASSERT returns at once, and destroying a thread
    // that is still joinable would end the whole test program.
    t.join();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->wParam, 3u);
    EXPECT_EQ(m->lParam, 0);
}

TEST(Messages, GoneWindowDropsMessagesAndIsNoWindow) {
    // Declared outside the block so that the handle's value outlives the recorder that owned the
    // window.
    plat::HWND gone;
    {
        MessageRecorder rec;
        gone = rec.hwnd();
        EXPECT_TRUE(plat::IsWindow(gone));
    }
    EXPECT_FALSE(plat::IsWindow(gone));
    EXPECT_FALSE(plat::PostMessage(gone, plat::WM_USER, 0, 0));
    EXPECT_FALSE(plat::IsWindow(0));
}
