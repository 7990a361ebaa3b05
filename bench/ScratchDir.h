// A temporary folder of one benchmark run, with the subfolders the programs
// under test are pointed at (port folder, record folder, runtime and
// settings folders), removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <random>
#include <string>

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("quillon-bench-" + std::to_string(rd()) + std::to_string(rd()));
        for (const char* sub : {"ports", "rec", "runtime", "config"}) std::filesystem::create_directories(path / sub);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};
