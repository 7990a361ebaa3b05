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
    // Makes a new file that nothing stands at the name of: whatever does (a
    // file, a link, a FIFO, a folder) is never opened, followed or emptied,
    // and the open fails with `taken` set. So the file is always a regular
    // file this object made.
    bool OpenNew(const std::string& name, std::string* reason = nullptr, bool* taken = nullptr);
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
    // Closes the file and removes it from its folder, but only while its name
    // there still leads to this very file (same device and inode; a link at
    // the name is not followed). True when the name is gone (removed now, or
    // already); false with the reason when it could not be removed or when
    // something else stands at the name now (that is left alone).
    bool CloseAndRemove(std::string* reason = nullptr);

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
    bool Create(const std::string& name, int flags, std::string* reason, int* errOut = nullptr);

    void CloseFolder();

    int m_hFile = 0;
    std::string m_path;
    // The folder the file was made in, held open, and the file's name in it:
    // removal goes through these, not through a path looked up again.
    int m_dirFd = -1;
    std::string m_name;
};

// The user's home folder: $HOME, else the password entry's, else "/".
std::string HomeFolder();

}  // namespace plat
