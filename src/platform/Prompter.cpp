#include "platform/Prompter.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {

class StderrPrompter final : public IPrompter {
public:
    int MessageBox(HWND, const std::string& text, const std::string& caption, UINT) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    std::optional<std::string> OpenFile(HWND, const std::string&) override { return std::nullopt; }
};

StderrPrompter g_stderrPrompter;
std::atomic<IPrompter*> g_prompter{nullptr};

}  // namespace

IPrompter& Prompter() {
    IPrompter* p = g_prompter.load();
    return p ? *p : g_stderrPrompter;
}

void SetPrompter(IPrompter* p) { g_prompter.store(p); }

}  // namespace plat
