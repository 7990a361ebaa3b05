#include "app/SessionRuns.h"

#include <array>
#include <filesystem>

#include "acquisition/SessionFile.h"
#include "platform/FileReader.h"

namespace {

// A session file lists a few instruments; anything much larger is no session file.
constexpr std::size_t kMaxSessionBytes = std::size_t{1} << 20;

std::optional<std::string> ReadSmallFile(const std::string& path, std::string& text) {
    plat::CFileReader file;
    std::string why;
    if (!file.Open(path, &why)) return why;
    std::array<char, 64 * 1024> block{};
    for (;;) {
        const std::ptrdiff_t n = file.Read(block, &why);
        if (n < 0) return why;
        text.append(block.data(), static_cast<std::size_t>(n));
        if (text.size() > kMaxSessionBytes) return std::string("larger than a session file can be");
        if (static_cast<std::size_t>(n) < block.size()) return std::nullopt;
    }
}

}  // namespace

bool IsSessionFileName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext == ".INI";
}

SessionRunsLoad LoadSessionRuns(const std::string& path) {
    SessionRunsLoad out;
    std::string text;
    if (auto why = ReadSmallFile(path, text)) {
        out.refused = *why;
        return out;
    }
    if (text.find('\0') != std::string::npos) {
        out.refused = "not a text file";
        return out;
    }
    std::string error;
    const std::optional<Session> session =
        ParseSessionFile(text, std::filesystem::path(path).parent_path().string(), error);
    if (!session) {
        out.refused = error;
        return out;
    }
    std::vector<StripSource> sources;
    for (const SessionInstrument& in : session->instruments)
        if (!in.files.empty()) sources.push_back({in.name, in.files});
    if (sources.empty()) {
        out.refused = "lists no instrument with a record file";
        return out;
    }
    out.runs = LoadStripRuns(sources);
    if (out.runs.runs.empty()) {
        std::string why = "none of its record files can be read";
        for (const std::string& line : out.runs.errors) why += "\n" + line;
        out.refused = why;
    }
    return out;
}
