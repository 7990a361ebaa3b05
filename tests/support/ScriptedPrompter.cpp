/*
 * Requests are recorded before they are answered, each kind from the front of its own queue. An
 * empty queue still gives an answer: IDOK for a box, nothing for a file request. A box also stays
 * listed in m_showing while the whileShowing hook runs, which is what IsShowing reads.
 */
#include "ScriptedPrompter.h"

#include <algorithm>

ScriptedPrompter::ScriptedPrompter() { plat::SetPrompter(this); }

ScriptedPrompter::~ScriptedPrompter() { plat::SetPrompter(nullptr); }

size_t ScriptedPrompter::CountText(const std::string& text) const {
    return size_t(std::count_if(m_boxes.begin(), m_boxes.end(), [&](const Box& b) { return b.text == text; }));
}

int ScriptedPrompter::MessageBox(plat::HWND owner, const std::string& text, const std::string& caption,
                                 plat::UINT type) {
    Box box{owner, text, caption, type};
    m_boxes.push_back(box);
    int answer = plat::IDOK;
    if (!m_answers.empty()) {
        // Taken before the hook runs, so a box opened from inside whileShowing gets the next
        // queued answer.
        answer = m_answers.front();
        m_answers.pop_front();
    }
    if (whileShowing) {
        m_showing.push_back(text);
        whileShowing(box);
        // Removes one entry only: when a nested box has the same text, the outer one still counts
        // as showing.
        m_showing.erase(std::find(m_showing.begin(), m_showing.end(), text));
    }
    return answer;
}

std::optional<std::string> ScriptedPrompter::OpenFile(plat::HWND, const std::string& filter) {
    m_filters.push_back(filter);
    if (m_paths.empty()) return std::nullopt;
    std::optional<std::string> path = std::move(m_paths.front());
    m_paths.pop_front();
    return path;
}

std::optional<std::string> ScriptedPrompter::SaveFile(plat::HWND, const std::string& filter, const std::string& suggested) {
    m_saveRequests.emplace_back(filter, suggested);
    if (m_savePaths.empty()) return std::nullopt;
    std::optional<std::string> path = std::move(m_savePaths.front());
    m_savePaths.pop_front();
    return path;
}

bool ScriptedPrompter::IsShowing(const std::string& text) const {
    return std::find(m_showing.begin(), m_showing.end(), text) != m_showing.end();
}
