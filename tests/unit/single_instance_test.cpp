// The single-instance lock between real processes: the test program starts
// itself again as a second instance, which tries the claim and reports by its
// exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/SingleInstance.h"

namespace {

constexpr const char* kChildEnv = "QUILLON_TEST_CLAIM";

// The second instance: claims before any test runs and ends at once.
const bool g_childRan = [] {
    if (const char* name = std::getenv(kChildEnv)) ::_exit(plat::ClaimSingleInstance(name) ? 0 : 1);
    return false;
}();

// Runs the claim in a fresh process of this program; true when it got the lock.
bool ClaimInChild(const std::string& name) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(kChildEnv, name.c_str(), 1);
        ::execl("/proc/self/exe", "single_instance_test", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    EXPECT_TRUE(ClaimInChild(name));  // its lock died with it
    ASSERT_TRUE(plat::ClaimSingleInstance(name));
    EXPECT_TRUE(std::filesystem::exists(dir / (name + ".lock")));
    EXPECT_FALSE(ClaimInChild(name));
    EXPECT_TRUE(plat::ClaimSingleInstance(name));  // the holder asking again keeps it
    EXPECT_TRUE(ClaimInChild("quillon_test_other"));
}

TEST_F(SingleInstanceTest, ALockFileThatCannotBeMadeMeansRunNormally) {
    ::setenv("XDG_RUNTIME_DIR", (dir / "missing" / "folder").c_str(), 1);
    EXPECT_TRUE(ClaimInChild("quillon_test_nofolder"));
    EXPECT_TRUE(ClaimInChild("quillon_test_nofolder"));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheTempFolderHoldsAPerUserLock) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string name = "quillon_test_tmp_" + std::to_string(::getpid());
    const auto lockFile = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getuid()) + ".lock");
    ASSERT_TRUE(plat::ClaimSingleInstance(name));
    EXPECT_TRUE(std::filesystem::exists(lockFile));
    EXPECT_FALSE(ClaimInChild(name));
    std::filesystem::remove(lockFile);
}

}  // namespace
