/*
 * Keeps one process-wide, mutex-guarded map from handles to sinks, through which a post runs the
 * sink directly on the posting thread.
 */
#include "platform/Messages.h"

#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<HWND, MessageSink> sinks;
    HWND next = 0x1000;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

}  // namespace

HWND RegisterWindow(MessageSink sink) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    HWND h = r.next;
    // Unregistering never winds this back: handles run 0x1000, 0x1004, 0x1008, so a stale one
    // misses newer windows.
    r.next += 4;
    r.sinks.emplace(h, std::move(sink));
    return h;
}

void UnregisterWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.sinks.erase(hwnd);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Registry& r = TheRegistry();
    // The sink runs under the lock so that it cannot outlive UnregisterWindow.
    std::lock_guard guard(r.lock);
    auto it = r.sinks.find(hwnd);
    // An empty sink also gives false, though IsWindow reports true for it.
    if (it == r.sinks.end() || !it->second) return false;
    // The mutex is not recursive, so a sink must not call these functions.
    it->second(msg, wParam, lParam);
    return true;
}

bool IsWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.sinks.count(hwnd) != 0;
}

}  // namespace plat
