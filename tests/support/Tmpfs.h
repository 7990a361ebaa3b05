// A small tmpfs mounted on a folder for the life of the object: a disk that
// fills up after a known number of bytes and, unlike /dev/full, holds a
// real file that can be cut back. Mounting needs root; without it the
// object stays unmounted and says why, for GTEST_SKIP. Header only.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "Wait.h"
#include "platform/tools/Process.h"

class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& dir, std::size_t bytes) : m_dir(dir) {
        std::filesystem::create_directories(dir);
        m_mounted = Run({"/bin/mount", "-t", "tmpfs", "-o", "size=" + std::to_string(bytes), "quillon-full",
                         dir.string()},
                        m_why);
        if (!m_mounted) m_why = "a small tmpfs stands for a full disk, and it cannot be mounted here (needs root): " + m_why;
    }
    // Lazily: a child that still holds a file in it does not keep it mounted.
    ~ScopedTmpfs() {
        std::string ignored;
        if (m_mounted) Run({"/bin/umount", "-l", m_dir.string()}, ignored);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

private:
    static bool Run(std::vector<std::string> argv, std::string& why) {
        plat::CChildProcess child;
        if (!child.Start({std::move(argv), {}, {}, {}, true}, &why)) return false;
        const auto st = child.WaitExit(kWait);
        why = child.Stderr();
        return st && st->code == 0;
    }

    std::filesystem::path m_dir;
    bool m_mounted = false;
    std::string m_why;
};
