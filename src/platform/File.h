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

    // Creates the file or empties an existing one, for writing. On failure
    // returns false and sets the reason (strerror text).
    bool Open(const std::string& name, std::string* reason = nullptr);
    // Writes every byte (retrying short writes and EINTR); false with the reason on failure.
    bool Write(std::string_view bytes, std::string* reason = nullptr);
    // fsync: the written lines are on the disk when this returns true.
    bool Flush(std::string* reason = nullptr);
    // Closes the file (a file not open is fine). A late write error that the
    // system reports only at close (network file systems) gives false.
    bool Close(std::string* reason = nullptr);
    static bool Remove(const std::string& path, std::string* reason = nullptr);

    bool IsOpen() const { return m_hFile != 0; }
    // The descriptor, or 0 when no file is open.
    int Handle() const { return m_hFile; }
    // The full path of the open (or last opened) file.
    const std::string& GetFilePath() const { return m_path; }

private:
    int m_hFile = 0;
    std::string m_path;
};

}  // namespace plat
