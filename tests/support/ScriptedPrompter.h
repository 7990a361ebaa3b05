// A prompter for tests: records every message box and open-file request and
// answers them from a script. Installs itself for its lifetime.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Prompter.h"

class ScriptedPrompter final : public plat::IPrompter {
public:
    struct Box {
        plat::HWND owner;
        std::string text;
        std::string caption;
        plat::UINT type;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // Answers of the next message boxes, in order; IDOK once the queue is empty.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // Answers of the next open-file requests (nothing: cancelled); nothing once empty.
    void QueueOpenFile(std::optional<std::string> path) { m_paths.push_back(std::move(path)); }
    // Answers of the next save-file requests (nothing: cancelled); nothing once empty.
    void QueueSaveFile(std::optional<std::string> path) { m_savePaths.push_back(std::move(path)); }
    // The (filter, suggested name) of each save-file request.
    const std::vector<std::pair<std::string, std::string>>& SaveFileRequests() const { return m_saveRequests; }
    // Runs while a box is "on screen", as the real box's own message loop
    // would let timers and posted messages run.
    std::function<void(const Box&)> whileShowing;

    const std::vector<Box>& Boxes() const { return m_boxes; }
    const std::vector<std::string>& OpenFileFilters() const { return m_filters; }
    size_t CountText(const std::string& text) const;
    void Clear() { m_boxes.clear(); m_filters.clear(); }

    int MessageBox(plat::HWND owner, const std::string& text, const std::string& caption, plat::UINT type) override;
    std::optional<std::string> OpenFile(plat::HWND owner, const std::string& filter) override;
    std::optional<std::string> SaveFile(plat::HWND owner, const std::string& filter, const std::string& suggested) override;
    bool IsShowing(const std::string& text) const override;

private:
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_paths;
    std::vector<Box> m_boxes;
    std::vector<std::string> m_filters;
    std::vector<std::string> m_showing;
    std::deque<std::optional<std::string>> m_savePaths;
    std::vector<std::pair<std::string, std::string>> m_saveRequests;
};
