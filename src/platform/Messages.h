// Integer window handles and posted messages, safe from any thread.
// A window registers a sink under a fresh handle; PostMessage looks the handle
// up under a lock and hands the message to the sink, which must only enqueue it
// (the Qt layer turns it into an event on the UI thread). Once
// UnregisterWindow returns, the sink is never called again, so a worker that
// posts to a window that is going away simply has its message dropped.
#pragma once
#include <functional>

#include "platform/Types.h"

namespace plat {

using MessageSink = std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)>;

HWND RegisterWindow(MessageSink sink);
void UnregisterWindow(HWND hwnd);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND hwnd);

}  // namespace plat
