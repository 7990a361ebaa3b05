#include "platform/DeviceWatch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <libudev.h>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "platform/Messages.h"
#include "platform/PortNames.h"
#include "platform/Trace.h"
#include "platform/TtyWait.h"
#include "platform/UdevInfo.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

bool IsComEntry(std::string_view name) {
    if (name.size() < 4 || !name.starts_with("com")) return false;
    for (char c : name.substr(3))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

struct DeviceWatch::Impl {
    HWND notify = 0;
    fs::path folder;
    WakeEvent wake;
    std::atomic<bool> stop{false};
    std::thread thread;

    udev* udevCtx = nullptr;
    udev_monitor* monitor = nullptr;

    int inotifyFd = -1;
    std::atomic<int> watch{-1};  // the folder itself, or the parent we wait in
    bool watchingFolder = false;

    ~Impl() {
        if (monitor) udev_monitor_unref(monitor);
        if (udevCtx) udev_unref(udevCtx);
        if (inotifyFd >= 0) ::close(inotifyFd);
    }

    void Post(WPARAM event) const {
        Trace("devices", event == DBT_DEVICEARRIVAL ? "a port may have arrived" : "a port may have gone");
        if (IsWindow(notify)) PostMessage(notify, WM_DEVICECHANGE, event, 0);
    }

    bool OpenUdev() {
        // Without the daemon a udev monitor is silent; do not pretend to watch.
        if (!UdevRunning()) return false;
        udevCtx = udev_new();
        if (!udevCtx) return false;
        monitor = udev_monitor_new_from_netlink(udevCtx, "udev");
        if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0) {
            if (monitor) udev_monitor_unref(monitor);
            monitor = nullptr;
            return false;
        }
        return true;
    }

    // Watches the folder when it exists, otherwise its nearest existing parent
    // until it is made. Returns whether the folder itself is now watched.
    bool Rewatch() {
        for (;;) {
            if (watch >= 0) inotify_rm_watch(inotifyFd, watch);
            watch = -1;
            watchingFolder = false;
            std::error_code ec;
            fs::path dir = folder;
            while (!fs::is_directory(dir, ec)) {
                if (dir == dir.parent_path()) return false;
                dir = dir.parent_path();
            }
            watchingFolder = dir == folder;
            std::uint32_t mask = watchingFolder ? kEntryEvents | kSelfEvents : IN_CREATE | IN_MOVED_TO | kSelfEvents;
            watch = inotify_add_watch(inotifyFd, dir.c_str(), mask | IN_ONLYDIR);
            if (watch < 0) {
                watchingFolder = false;
                // Removed between the look and the watch: look again, higher up.
                if (errno == ENOENT || errno == ENOTDIR) continue;
                return false;
            }
            if (watchingFolder) return true;
            // A folder made between the look and the watch gives no event: look again.
            fs::path next = dir / *folder.lexically_relative(dir).begin();
            if (!fs::is_directory(next, ec)) return false;
        }
    }

    void ReadFolderEvents() {
        alignas(inotify_event) char buf[4096];
        bool rewatch = false;
        bool lostFolder = false;
        for (;;) {
            ssize_t n = ::read(inotifyFd, buf, sizeof buf);
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + ev->len;
                if (ev->wd != watch) continue;  // a watch given up earlier
                if (ev->mask & (kSelfEvents | IN_IGNORED)) {
                    lostFolder = watchingFolder;
                    rewatch = true;
                } else if (!watchingFolder) {
                    rewatch = true;  // something appeared on the way to the folder
                } else if (ev->len > 0 && IsComEntry(ev->name)) {
                    Post(ev->mask & (IN_CREATE | IN_MOVED_TO) ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE);
                }
            }
        }
        if (lostFolder) Post(DBT_DEVICEREMOVECOMPLETE);
        if (rewatch && Rewatch()) Post(DBT_DEVICEARRIVAL);  // links may already be in the new folder
    }

    void ReadUdevEvents() {
        while (udev_device* dev = udev_monitor_receive_device(monitor)) {
            const char* action = udev_device_get_action(dev);
            if (TraceOn() && action) {
                const char* node = udev_device_get_devnode(dev);
                Trace("devices", std::string("udev: ") + action + " " + (node ? node : "(no device node)"));
            }
            if (action && std::strcmp(action, "add") == 0) Post(DBT_DEVICEARRIVAL);
            if (action && std::strcmp(action, "remove") == 0) Post(DBT_DEVICEREMOVECOMPLETE);
            udev_device_unref(dev);
        }
    }

    void Run() {
        while (!stop) {
            pollfd p[3] = {{wake.Fd(), POLLIN, 0}, {inotifyFd, POLLIN, 0}, {-1, POLLIN, 0}};
            if (monitor) p[2].fd = udev_monitor_get_fd(monitor);
            int rc = ::poll(p, 3, -1);
            if (rc < 0) {
                if (errno == EINTR) continue;
                return;  // cannot wait any more; nothing sensible to retry
            }
            if (p[0].revents) break;
            if (p[1].revents & POLLIN) ReadFolderEvents();
            if (p[2].revents & POLLIN) ReadUdevEvents();
            if ((p[1].revents | p[2].revents) & (POLLERR | POLLNVAL)) return;
        }
    }
};

DeviceWatch::DeviceWatch() = default;

DeviceWatch::~DeviceWatch() { Stop(); }

bool DeviceWatch::Start(HWND notify) { return Start(notify, PortFolder(), true); }

bool DeviceWatch::Start(HWND notify, const std::string& portFolder, bool useUdev) {
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->notify = notify;
    std::error_code ec;
    impl->folder = fs::absolute(portFolder, ec).lexically_normal();
    if (!impl->folder.has_filename()) impl->folder = impl->folder.parent_path();  // a trailing '/'
    int err = 0;
    if (!impl->wake.Create(err)) return false;
    if (useUdev) impl->OpenUdev();
    impl->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->inotifyFd >= 0) impl->Rewatch();
    if (TraceOn())
        Trace("devices", std::string("watching ") + (impl->monitor ? "udev and " : "(no udev) ") + "the port folder " +
                             impl->folder.string() + (impl->watchingFolder ? "" : " (not there yet: its parent)"));
    if (!impl->monitor && impl->watch < 0) return false;

    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Run(); });
    m_impl = std::move(impl);
    return true;
}

void DeviceWatch::Stop() {
    if (!m_impl) return;
    m_impl->stop = true;
    m_impl->wake.Signal();
    if (m_impl->thread.joinable()) m_impl->thread.join();
    m_impl.reset();
}

bool DeviceWatch::IsRunning() const { return m_impl != nullptr; }
bool DeviceWatch::UdevActive() const { return m_impl && m_impl->monitor; }
bool DeviceWatch::FolderActive() const { return m_impl && m_impl->watch >= 0; }

}  // namespace plat
