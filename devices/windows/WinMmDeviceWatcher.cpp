#include "devices/windows/WinMmDeviceWatcher.h"

#include <windows.h>
#include <mmsystem.h>
#include <dbt.h>

namespace
{
    constexpr int pollIntervalMs = 500;

    // After an announcement the system's device lists may not have caught up
    // yet (a removed device can still be listed): the changes are told again
    // this much later.
    constexpr int settleMs = 500;

    LPCWSTR classOf (ATOM atom)    { return reinterpret_cast<LPCWSTR> (static_cast<ULONG_PTR> (atom)); }

    // The window's user data: what its procedure saw since the thread last looked.
    struct Announcements
    {
        bool any = false;
    };

    LRESULT CALLBACK watchWindowProc (HWND h, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE || wParam == DBT_DEVNODES_CHANGED))
        {
            if (auto* seen = reinterpret_cast<Announcements*> (::GetWindowLongPtrW (h, GWLP_USERDATA)))
                seen->any = true;

            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*> (lParam);

            if (wParam == DBT_DEVICEREMOVECOMPLETE && header != nullptr
                && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
            {
                const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*> (lParam);
                WinMmDeviceWatcher::removedDevices().recordRemoval (juce::String (device->dbcc_name));
            }

            return TRUE;
        }

        return ::DefWindowProcW (h, message, wParam, lParam);
    }

    /** A hidden top-level window (Windows broadcasts device changes to top-level
        windows only) registered for every device interface's arrival and
        removal; owned by the thread that makes it. */
    class WatchWindow
    {
    public:
        explicit WatchWindow (Announcements& seen)
        {
            const auto instance = static_cast<HINSTANCE> (juce::Process::getCurrentModuleInstanceHandle());
            const auto className = "VeltravaDeviceWatch_" + juce::String::toHexString (juce::Time::getHighResolutionTicks());

            WNDCLASSEXW wc {};
            wc.cbSize = sizeof (wc);
            wc.lpfnWndProc = watchWindowProc;
            wc.hInstance = instance;
            wc.lpszClassName = className.toWideCharPointer();
            atom = ::RegisterClassExW (&wc);

            if (atom == 0)
                return;

            hwnd = ::CreateWindowExW (0, classOf (atom), WinMmDeviceWatcher::windowTitle, 0, 0, 0, 0, 0,
                                      nullptr, nullptr, instance, nullptr);

            if (hwnd == nullptr)
                return;

            ::SetWindowLongPtrW (hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&seen));

            DEV_BROADCAST_DEVICEINTERFACE_W filter {};
            filter.dbcc_size = sizeof (filter);
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;

            // Without it the window still has the broadcast that the device tree
            // changed, and the names are still read: no removal is recorded then.
            notification = ::RegisterDeviceNotificationW (hwnd, &filter,
                                                          DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
        }

        ~WatchWindow()
        {
            if (notification != nullptr)
                ::UnregisterDeviceNotification (notification);

            if (hwnd != nullptr)
                ::DestroyWindow (hwnd);

            if (atom != 0)
                ::UnregisterClassW (classOf (atom), static_cast<HINSTANCE> (juce::Process::getCurrentModuleInstanceHandle()));
        }

        HWND get() const    { return hwnd; }

    private:
        ATOM atom = 0;
        HWND hwnd = nullptr;
        HDEVNOTIFY notification = nullptr;

        JUCE_DECLARE_NON_COPYABLE (WatchWindow)
    };
}

WinMmDeviceWatcher::WinMmDeviceWatcher (std::function<void()> onDevicesChanged)
    : juce::Thread ("MIDI Device Watch"),
      devicesChanged (std::move (onDevicesChanged))
{
    if (startThread())
        listening.wait (2000);
}

WinMmDeviceWatcher::~WinMmDeviceWatcher()
{
    signalThreadShouldExit();

    // The thread waits for its window's messages between reads: this wakes it at once.
    if (auto* h = window.load())
        ::PostMessageW (static_cast<HWND> (h), WM_NULL, 0, 0);

    stopThread (2000);
}

RemovedDevices& WinMmDeviceWatcher::removedDevices()
{
    static RemovedDevices removed;
    return removed;
}

juce::StringArray WinMmDeviceWatcher::readDeviceNames()
{
    juce::StringArray names;

    for (UINT i = 0, n = ::midiOutGetNumDevs(); i < n; ++i)
    {
        MIDIOUTCAPSW caps {};
        names.add (::midiOutGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR
                     ? "out:" + juce::String (caps.szPname) : "out:?");
    }

    for (UINT i = 0, n = ::midiInGetNumDevs(); i < n; ++i)
    {
        MIDIINCAPSW caps {};
        names.add (::midiInGetDevCapsW (i, &caps, sizeof (caps)) == MMSYSERR_NOERROR
                     ? "in:" + juce::String (caps.szPname) : "in:?");
    }

    return names;
}

void WinMmDeviceWatcher::run()
{
    Announcements seen;
    WatchWindow watchWindow (seen);
    window.store (watchWindow.get());
    listening.signal();

    auto names = readDeviceNames();
    auto nextRead = juce::Time::getMillisecondCounter() + (juce::uint32) pollIntervalMs;
    juce::uint32 settled = 0;      // when to tell the changes again after an announcement; 0: not due

    while (! threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto due = settled != 0 ? juce::jmin (nextRead, settled) : nextRead;
        const auto timeout = due > now ? (DWORD) (due - now) : (DWORD) 0;

        ::MsgWaitForMultipleObjects (0, nullptr, FALSE, timeout, QS_ALLINPUT);

        MSG message;

        while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW (&message);

        if (threadShouldExit())
            break;

        if (seen.any)
        {
            // A device that restarted quickly reads the same names before and
            // after: the announcement alone tells of it.
            seen.any = false;
            names = readDeviceNames();
            settled = juce::Time::getMillisecondCounter() + (juce::uint32) settleMs;
            devicesChanged();
            continue;
        }

        const auto after = juce::Time::getMillisecondCounter();

        if (settled != 0 && after >= settled)
        {
            settled = 0;
            names = readDeviceNames();
            devicesChanged();
        }

        if (after >= nextRead)
        {
            nextRead = after + (juce::uint32) pollIntervalMs;
            auto current = readDeviceNames();

            if (current != names)
            {
                names = std::move (current);
                devicesChanged();
            }
        }
    }

    window.store (nullptr);
}
