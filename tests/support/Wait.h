// A window handle for tests that records every message posted to it, so a
// test can wait for a message from another thread with a bounded timeout
// instead of sleeping.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/Messages.h"

// The one bound of every wait on an event. It is generous, since the suite
// also runs under sanitizers on a busy machine; a wait ends as soon as its
// event comes, so only a failing test ever waits this long.
inline constexpr int kWaitMs = 60000;
inline constexpr std::chrono::milliseconds kWait{kWaitMs};

struct PostedMessage {
    plat::UINT msg;
    plat::WPARAM wParam;
    plat::LPARAM lParam;
};

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    plat::HWND hwnd() const { return m_hwnd; }
    // Waits until a message with this number arrives (it is taken off the queue).
    std::optional<PostedMessage> WaitFor(plat::UINT msg, std::chrono::milliseconds timeout);
    // Takes the oldest message of this number, without waiting.
    std::optional<PostedMessage> Take(plat::UINT msg);
    size_t Count(plat::UINT msg);
    void Clear();

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<PostedMessage> m_queue;
    plat::HWND m_hwnd = 0;
};
