// A unique temporary folder for one test, removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Makes a folder the current one for the life of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

private:
    std::filesystem::path m_old;
};

std::string ReadWholeFile(const std::filesystem::path& p);
void WriteWholeFile(const std::filesystem::path& p, const std::string& bytes);
