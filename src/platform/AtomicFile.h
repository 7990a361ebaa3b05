// A file that is replaced whole or not at all: the bytes go to a temporary
// file beside the target, every write and the close are checked, and only
// then is the temporary renamed over the target. On any failure the target
// keeps what it held (or stays absent) and the temporary is removed.
#pragma once
#include <string>
#include <string_view>

namespace plat {

class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();  // a file not committed is removed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Makes the temporary file in the target's folder. False with the reason.
    bool Open(const std::string& target, std::string* reason = nullptr);
    // Writes every byte; false with the reason (the file is then abandoned).
    bool Write(std::string_view bytes, std::string* reason = nullptr);
    // Syncs and closes the temporary file and renames it over the target.
    bool Commit(std::string* reason = nullptr);
    // Removes the temporary file; the target is untouched.
    void Abandon();

private:
    int m_fd = -1;
    std::string m_target;
    std::string m_temp;
};

// The whole of `bytes` as the file `path`, through CAtomicFile.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

}  // namespace plat
