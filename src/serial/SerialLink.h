// One serial port watched by a worker thread that posts notification messages
// to an owner window. The owner reads the received bytes itself, on its own
// thread, when WM_COMM_RECEIVE arrives.
//
// m_deviceName is "\\.\COMn" (or "COMn"), resolved through the port folder and
// the fixed table of platform/PortNames.h, or a device path starting with '/'.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SerialPort.h"
#include "platform/Types.h"

// Notification messages; wParam is always the port number.
constexpr plat::UINT WM_COMM_RECEIVE = plat::WM_USER + 618;  // 0x066A
constexpr plat::UINT WM_COMM_CTS = plat::WM_USER + 619;
constexpr plat::UINT WM_COMM_DSR = plat::WM_USER + 621;
constexpr plat::UINT WM_COMM_RING = plat::WM_USER + 623;
constexpr plat::UINT WM_COMM_RLSD = plat::WM_USER + 624;
constexpr plat::UINT WM_COMM_BREAK = plat::WM_USER + 625;
constexpr plat::UINT WM_COMM_TXEMPTY = plat::WM_USER + 626;
constexpr plat::UINT WM_COMM_ERROR = plat::WM_USER + 627;

// Event bits of m_eventMask.
constexpr std::uint32_t EV_RXCHAR = 0x0001;
constexpr std::uint32_t EV_TXEMPTY = 0x0004;
constexpr std::uint32_t EV_CTS = 0x0008;
constexpr std::uint32_t EV_DSR = 0x0010;
constexpr std::uint32_t EV_RLSD = 0x0020;
constexpr std::uint32_t EV_BREAK = 0x0040;
constexpr std::uint32_t EV_ERR = 0x0080;
constexpr std::uint32_t EV_RING = 0x0100;

constexpr std::uint32_t NOPARITY = 0;
constexpr std::uint32_t ODDPARITY = 1;
constexpr std::uint32_t EVENPARITY = 2;
constexpr std::uint32_t ONESTOPBIT = 0;
constexpr std::uint32_t TWOSTOPBITS = 2;

// Why an open or a read failed, in the words a user needs.
using PortError = plat::PortError;

// Line settings as last written to the driver.
struct LineSettings {
    std::uint32_t BaudRate = 0;
    std::uint32_t ByteSize = 0;
    std::uint32_t Parity = 0;
    std::uint32_t StopBits = 0;
};

// Timeouts in milliseconds as SetupBuffers set them. A tty read here never
// blocks, so they are kept for the record only.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

class CSerialLink {
public:
    CSerialLink();
    virtual ~CSerialLink();
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;

    // Stops the worker (it is woken and joined, never killed) and closes the
    // port, restoring the line settings it had. Returns FALSE on a closed object.
    virtual plat::BOOL ClosePort();
    // Opens m_deviceName for exclusive use, raw, and starts the worker when
    // m_autoStartThread. An open object is closed first. On failure the object
    // is closed and LastError/LastErrorText say why.
    virtual bool OpenPort();
    // Empties both queues (queue sizes have no tty equivalent and are not set).
    virtual bool SetupBuffers();
    // Baud rate (the standard rates and 14400, 28800, 56000, 128000, 256000),
    // byte size 5..8, parity, stop bits; every other setting stays as the driver has it.
    bool ConfigureLine(std::uint32_t baudRate, std::uint32_t byteSize, std::uint32_t parity, std::uint32_t stopBits);

    // Owner side (UI thread). Reads at most `max` waiting bytes without blocking.
    // Returns the count read; 0 means the input queue is empty, and from then on
    // the worker may post the next WM_COMM_RECEIVE (so does any read that
    // returns fewer than `max`). -1 on a read error (see LastError).
    long ReadInput(std::uint8_t* dst, std::size_t max);
    // Bytes waiting in the driver's input queue (0 when unknown).
    std::size_t InputQueueBytes() const;
    // Discards the driver's input.
    void PurgeInput();
    // Clears DTR; false where the line has no modem control (a pty), which is not a fault.
    bool ClearDtr();
    bool IsOpen() const;
    PortError LastError() const { return m_lastError; }
    // The reason of the last failure, as a sentence for a message box.
    const std::string& LastErrorText() const { return m_lastErrorText; }
    // The device path m_deviceName resolved to at the last OpenPort.
    const std::string& DevicePath() const { return m_devicePath; }
    // Whether a worker thread exists (it may have ended on its own after a
    // hang-up or a failed set-up; ClosePort clears it).
    bool HasWorker() const { return m_worker != nullptr; }
    // Whether the worker saw the line hang up since the last OpenPort (it has
    // then reported a removal and ended). The device may still be listed.
    bool HungUp() const { return m_hungUp; }

    std::uint32_t m_portNumber = 0;
    int m_handle = -1;                 // tty descriptor, -1 when closed
    char m_deviceName[64] = {};        // "\\.\COMn" or a device path
    LineSettings m_dcb;
    CommTimeouts m_timeouts;
    plat::HWND m_notifyWnd = 0;
    // A receive notification waits until this many bytes are queued (the tty's
    // VMIN, so at most 255 count; taken at OpenPort).
    std::uint32_t m_notifyThreshold = 0;
    std::uint32_t m_eventMask = 0x1FD;
    std::atomic<bool> m_running{false};
    bool m_autoStartThread = true;

protected:
    virtual void InitState();
    virtual void ReleaseState();
    virtual void NotifyReceive();
    virtual void NotifyDsr();
    virtual void NotifyCts();
    virtual void NotifyBreak();
    virtual void NotifyTxEmpty();
    virtual void NotifyError();
    virtual void NotifyRing();
    virtual void NotifyRlsd();
    virtual std::uint32_t WatchLoop();
    static std::uint32_t ThreadEntry(CSerialLink* self);

    PortError m_lastError = PortError::None;
    std::string m_lastErrorText;

private:
    void Post(plat::UINT msg, plat::LPARAM lParam) const;
    void SetError(PortError reason, const std::string& text);
    void SetPortError();
    void StopWorker();
    void Rearm();

    std::string m_devicePath;
    std::atomic<bool> m_hungUp{false};
    plat::SerialPort m_port;
    // Worker thread, its wake descriptor and the receive re-arm flag.
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};
