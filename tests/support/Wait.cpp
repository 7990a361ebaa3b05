/*
 * Posted messages reach a queue through the registered handler, and tests take them off by number.
 * The handler may run on another thread, so m_lock guards each use of the queue. Messages of other
 * numbers stay queued in their order.
 */
#include "Wait.h"

#include <algorithm>

MessageRecorder::MessageRecorder() {
    m_hwnd = plat::RegisterWindow([this](plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
        {
            std::lock_guard g(m_lock);
            m_queue.push_back({msg, w, l});
        }
        m_cv.notify_all();
    });
}

MessageRecorder::~MessageRecorder() { plat::UnregisterWindow(m_hwnd); }

std::optional<PostedMessage> MessageRecorder::WaitFor(plat::UINT msg, std::chrono::milliseconds timeout) {
    std::unique_lock g(m_lock);
    std::optional<PostedMessage> found;
    // The condition is tested before any sleep, so a message already queued returns at once, and a
    // zero timeout still finds it.
    m_cv.wait_for(g, timeout, [&] {
        auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const PostedMessage& m) { return m.msg == msg; });
        if (it == m_queue.end()) return false;
        found = *it;
        m_queue.erase(it);
        return true;
    });
    return found;
}

std::optional<PostedMessage> MessageRecorder::Take(plat::UINT msg) { return WaitFor(msg, std::chrono::milliseconds(0)); }

size_t MessageRecorder::Count(plat::UINT msg) {
    std::lock_guard g(m_lock);
    return static_cast<size_t>(std::count_if(m_queue.begin(), m_queue.end(), [&](const PostedMessage& m) { return m.msg == msg; }));
}

void MessageRecorder::Clear() {
    std::lock_guard g(m_lock);
    m_queue.clear();
}
