// The record file being written: a plain file descriptor, no user-space
// buffer, so every written line reaches the operating system at once.
#pragma once
#include <string>
#include <string_view>

namespace plat {

class CFile {
public:
    CFile() = default;
    ~CFile();  // closes a file still open
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    // Closes this file first, then takes the other's.
    CFile& operator=(CFile&& other) noexcept;

    // Creates the file or empties an existing one, for writing (and reading
    // back). On failure returns false and sets the reason (strerror text).
    bool Open(const std::string& name, std::string* reason = nullptr);
    // The same for a file that must not exist yet: an existing one is left
    // alone and the open fails (EEXIST).
    bool OpenNew(const std::string& name, std::string* reason = nullptr);
    // Writes every byte (retrying short writes and EINTR); false with the
    // reason on failure. A failed write is cut away again: the file ends where
    // it ended before, never in a torn line.
    bool Write(std::string_view bytes, std::string* reason = nullptr);
    // fsync: the written lines are on the disk when this returns true.
    bool Flush(std::string* reason = nullptr);
    // Closes the file (a file not open is fine). A late write error that the
    // system reports only at close (network file systems) gives false.
    bool Close(std::string* reason = nullptr);
    static bool Remove(const std::string& path, std::string* reason = nullptr);

    // False once the open file has no name left in any folder (it, or its
    // folder, was removed): what is written goes nowhere a user can find.
    bool HasName() const;
    // Appends everything this file holds to `target`; false with the reason
    // when it cannot be read or `target` cannot be written.
    bool CopyTo(CFile& target, std::string* reason = nullptr) const;

    bool IsOpen() const { return m_hFile != 0; }
    // The descriptor, or 0 when no file is open.
    int Handle() const { return m_hFile; }
    // The full path of the open (or last opened) file.
    const std::string& GetFilePath() const { return m_path; }

private:
    bool Create(const std::string& name, int flags, std::string* reason);

    int m_hFile = 0;
    std::string m_path;
};

// The user's home folder: $HOME, else the password entry's, else "/".
std::string HomeFolder();

}  // namespace plat
