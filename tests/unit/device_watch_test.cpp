// The device watcher: comN entries made and removed in the port folder become
// arrival and removal messages, also where the folder does not exist yet and
// where there is no udev; it stops on request.
#include <gtest/gtest.h>

#include "PtyPair.h"
#include "TempDir.h"
#include "Wait.h"
#include "platform/DeviceWatch.h"
#include "platform/UdevInfo.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {


// The next device-change message, or 0 when none came in time.
plat::WPARAM NextChange(MessageRecorder& rec) {
    auto m = rec.WaitFor(plat::WM_DEVICECHANGE, kWait);
    if (m) {
        EXPECT_EQ(m->lParam, 0);
    }
    return m ? m->wParam : 0;
}

// Waits for a change of this kind, passing over others on the way.
bool WaitChange(MessageRecorder& rec, plat::WPARAM wanted) {
    for (plat::WPARAM got; (got = NextChange(rec)) != 0;)
        if (got == wanted) return true;
    return false;
}

}  // namespace

TEST(DeviceWatch, LinksMadeAndRemovedInTheFolderArriveAndLeave) {
    TempDir dir;
    PtyPair pty;
    MessageRecorder rec;
    plat::DeviceWatch watch;
    ASSERT_TRUE(watch.Start(rec.hwnd(), dir.path().string(), false));
    EXPECT_TRUE(watch.FolderActive());
    EXPECT_FALSE(watch.UdevActive());

    pty.LinkAs(dir / "com3");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);

    // Entries that are no comN are not news: the removal is the next message.
    WriteWholeFile(dir / "notes.txt", "x");
    fs::create_symlink(pty.SlavePath(), dir / "COM9");
    fs::create_symlink(pty.SlavePath(), dir / "com");
    fs::remove(dir / "com3");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEREMOVECOMPLETE);

    // A rename is the old number leaving and the new one arriving.
    pty.LinkAs(dir / "com4");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);
    fs::rename(dir / "com4", dir / "com5");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);
    EXPECT_EQ(rec.Count(plat::WM_DEVICECHANGE), 0u);
}

TEST(DeviceWatch, FolderThatAppearsLaterIsWatchedOnceMade) {
    TempDir dir;
    fs::path folder = dir / "config/quillon/ports";
    MessageRecorder rec;
    plat::DeviceWatch watch;
    ASSERT_TRUE(watch.Start(rec.hwnd(), folder.string(), false));

    fs::create_directories(folder);
    PtyPair pty;
    pty.LinkAs(folder / "com1");
    // Posted for the folder or for the link in it; either way only once the
    // folder itself is watched, so taking the link away is news.
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);
    fs::remove(folder / "com1");
    EXPECT_TRUE(WaitChange(rec, plat::DBT_DEVICEREMOVECOMPLETE));

    // The folder removed and made again: gone, then back.
    fs::remove_all(dir / "config");
    EXPECT_TRUE(WaitChange(rec, plat::DBT_DEVICEREMOVECOMPLETE));
    fs::create_directories(folder);
    EXPECT_TRUE(WaitChange(rec, plat::DBT_DEVICEARRIVAL));
}

TEST(DeviceWatch, RunsWithoutUdevOnTheFolderAlone) {
    TempDir dir;
    ScopedEnv ports("QUILLON_PORTS", dir.path().string());
    MessageRecorder rec;
    plat::DeviceWatch watch;
    ASSERT_TRUE(watch.Start(rec.hwnd()));  // the port folder of the environment, udev if there is one
    EXPECT_TRUE(watch.FolderActive());
    if (!plat::UdevRunning()) {
        EXPECT_FALSE(watch.UdevActive());
    }

    PtyPair pty;
    pty.LinkAs(dir / "com2");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);
}

TEST(DeviceWatch, StopsOnRequestAndCanStartAgain) {
    TempDir dir;
    MessageRecorder rec;
    plat::DeviceWatch watch;
    EXPECT_FALSE(watch.IsRunning());
    watch.Stop();  // not started: nothing to do
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(watch.Start(rec.hwnd(), dir.path().string(), false));
        EXPECT_TRUE(watch.IsRunning());
        watch.Stop();
        EXPECT_FALSE(watch.IsRunning());
    }
    // Stopped means silent.
    PtyPair pty;
    pty.LinkAs(dir / "com1");
    ASSERT_TRUE(watch.Start(rec.hwnd(), dir.path().string(), false));
    pty.LinkAs(dir / "com2");
    EXPECT_EQ(NextChange(rec), plat::DBT_DEVICEARRIVAL);
    EXPECT_EQ(rec.Count(plat::WM_DEVICECHANGE), 0u);
}
