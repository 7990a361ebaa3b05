// Folders where writing fails, for tests of what a failed write leaves: a
// full file system (a small tmpfs, filled) and a read-only one. Mounting
// needs root (CI runs as root); without it the folder is not ready and the
// test skips with the reason. Header only.
#pragma once
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

class TmpfsFolder {
public:
    // A tmpfs of `bytes` at `dir` (made if missing); read-only when asked.
    // Before the read-only remount, `seed` is written into it as the file
    // `seedName` so there is something to keep.
    TmpfsFolder(const std::filesystem::path& dir, std::size_t bytes, bool readOnly = false,
                const std::string& seedName = {}, const std::string& seed = {})
        : m_dir(dir) {
        std::filesystem::create_directories(dir);
        const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
            m_why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "): the test needs root";
            return;
        }
        m_mounted = true;
        if (!seedName.empty()) std::ofstream(dir / seedName, std::ios::binary) << seed;
        if (readOnly &&
            ::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, opts.c_str()) != 0) {
            m_why = std::string("cannot make the tmpfs read-only (") + std::strerror(errno) + ")";
            return;
        }
        m_ready = true;
    }
    ~TmpfsFolder() {
        if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    TmpfsFolder(const TmpfsFolder&) = delete;
    TmpfsFolder& operator=(const TmpfsFolder&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& WhyNot() const { return m_why; }
    const std::filesystem::path& Dir() const { return m_dir; }

    // Fills the file system to the last byte with a file of its own.
    void Fill() {
        std::ofstream filler(m_dir / "filler", std::ios::binary);
        const std::vector<char> block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        filler.clear();
        for (int i = 0; i < 4096 && filler.write("x", 1); ++i) filler.flush();
    }

    // The names in the folder other than `except`.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::filesystem::path m_dir;
    bool m_mounted = false;
    bool m_ready = false;
    std::string m_why;
};
