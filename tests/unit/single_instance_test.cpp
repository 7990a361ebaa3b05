// The single-instance lock between real processes: the test program starts
// itself again as a second instance, which tries the claim and reports by its
// exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "TempDir.h"
#include "platform/tools/Process.h"
#include "platform/SingleInstance.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kChildEnv = "QUILLON_TEST_CLAIM";

// The second instance: claims before any test runs and ends at once.
const bool g_childRan = [] {
    if (const char* name = std::getenv(kChildEnv)) std::_Exit(plat::ClaimSingleInstance(name) ? 0 : 1);
    return false;
}();

// Runs the claim in a fresh process of this program; true when it got the lock.
bool ClaimInChild(const std::string& name, const std::optional<std::string>& runtimeDir) {
    plat::CChildProcess child;
    plat::SpawnOptions opt;
    opt.argv = {std::filesystem::read_symlink("/proc/self/exe").string()};
    opt.env = {{kChildEnv, name}};
    if (runtimeDir) opt.env.emplace_back("XDG_RUNTIME_DIR", *runtimeDir);
    opt.discardStdout = true;
    EXPECT_TRUE(child.Start(opt));
    const std::optional<plat::ExitStatus> status = child.WaitExit(60s);
    EXPECT_TRUE(status && status->signal == 0);
    return status && status->code == 0;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) m_old = v;
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_old) ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    TempDir dir;

private:
    std::optional<std::string> m_old;
};

TEST_F(SingleInstanceTest, ASecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
    const std::string name = "quillon_test_held";
    const std::string runtime = dir.path().string();
    EXPECT_TRUE(ClaimInChild(name, runtime));  // its lock died with it
    ASSERT_TRUE(plat::ClaimSingleInstance(name));
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".lock")));
    EXPECT_FALSE(ClaimInChild(name, runtime));
    EXPECT_TRUE(plat::ClaimSingleInstance(name));  // the holder asking again keeps it
    EXPECT_TRUE(ClaimInChild("quillon_test_other", runtime));
}

TEST_F(SingleInstanceTest, ALockFileThatCannotBeMadeMeansRunNormally) {
    const std::string missing = (dir / "missing" / "folder").string();
    EXPECT_TRUE(ClaimInChild("quillon_test_nofolder", missing));
    EXPECT_TRUE(ClaimInChild("quillon_test_nofolder", missing));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheTempFolderHoldsAPerUserLock) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string name = "quillon_test_tmp_" + dir.path().filename().string();
    ASSERT_TRUE(plat::ClaimSingleInstance(name));
    // The lock file is <name>-<user id>.lock in the temp folder.
    std::filesystem::path lockFile;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(name + "-", 0) == 0 && file.size() > 5 && file.substr(file.size() - 5) == ".lock") lockFile = entry.path();
    }
    ASSERT_FALSE(lockFile.empty());
    EXPECT_FALSE(ClaimInChild(name, std::nullopt));
    std::filesystem::remove(lockFile);
}

}  // namespace
