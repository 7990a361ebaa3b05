// The comN entry in the port folder that makes our pty a COM port for Quillon.
#pragma once
#include <filesystem>
#include <string>

class CPortLink {
public:
    CPortLink() = default;
    ~CPortLink() { Remove(); }
    CPortLink(const CPortLink&) = delete;
    CPortLink& operator=(const CPortLink&) = delete;

    // Links `target` as comN in `folder` (created when missing). With com 0
    // the first free number of 1..10 is taken. An entry left by an instrument
    // that is gone (its device no longer exists) counts as free.
    bool Create(const std::filesystem::path& folder, unsigned com, const std::string& target, std::string& error);
    // Removes the link, if it is still ours.
    void Remove();
    unsigned Number() const { return m_com; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_target;
    unsigned m_com = 0;
};
