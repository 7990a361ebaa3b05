// Watches for serial devices that come and go and tells a window with
// WM_DEVICECHANGE (DBT_DEVICEARRIVAL / DBT_DEVICEREMOVECOMPLETE, lParam 0).
// Two sources: udev's tty add/remove events (when a udev daemon runs) and
// comN entries made or removed in the port folder, which also works where
// there is no udev (containers, pty-only set-ups).
#pragma once
#include <memory>
#include <string>

#include "platform/Types.h"

namespace plat {

class DeviceWatch {
public:
    DeviceWatch();
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Starts the watching thread for the port folder of PortFolder(). A folder
    // that does not exist yet is waited for (its nearest existing parent is
    // watched). Returns false when neither source can be watched or the
    // thread cannot start.
    bool Start(HWND notify);
    bool Start(HWND notify, const std::string& portFolder, bool useUdev);
    // Ends the thread; returns once it has ended (it only ever waits in poll,
    // which Stop wakes). Does nothing when not started.
    void Stop();

    bool IsRunning() const;
    bool UdevActive() const;
    bool FolderActive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
