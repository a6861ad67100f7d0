#include "devices/windows/WinMmDeviceWatcher.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <cstring>

namespace
{
    /** Hands an announcement to every watcher window of this process, as Windows
        does; false when no window took it within the bound. */
    bool announce (WPARAM what, LPARAM detail)
    {
        bool delivered = false;

        for (HWND h = nullptr; (h = ::FindWindowExW (nullptr, h, nullptr, WinMmDeviceWatcher::windowTitle)) != nullptr;)
        {
            DWORD process = 0;
            ::GetWindowThreadProcessId (h, &process);
            DWORD_PTR answer = 0;

            if (process == ::GetCurrentProcessId()
                && ::SendMessageTimeoutW (h, WM_DEVICECHANGE, what, detail, SMTO_NORMAL, 5000, &answer) != 0)
                delivered = true;
        }

        return delivered;
    }

    /** A removal announcement of one device interface, as Windows sends it. */
    struct InterfaceRemoval
    {
        explicit InterfaceRemoval (const wchar_t* path)
        {
            const auto bytes = sizeof (DEV_BROADCAST_DEVICEINTERFACE_W) + std::wcslen (path) * sizeof (wchar_t);
            storage.allocate (bytes, true);
            auto* d = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*> (storage.get());
            d->dbcc_size = (DWORD) bytes;
            d->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            std::wcscpy (d->dbcc_name, path);
        }

        LPARAM get() const    { return reinterpret_cast<LPARAM> (storage.get()); }

        juce::HeapBlock<char> storage;
    };

    const wchar_t* const pedalPath = L"\\\\?\\USB#VID_1209&PID_5A11&MI_01#7&2b1c0f3&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";
}

// A pedal that restarts faster than the names are read leaves them as they
// were: the system's announcement alone must tell the transport, and a
// removal must mark the outputs opened before it as dead.
TEST (WinMmDeviceWatcher, AnAnnouncementIsToldAtOnceAndARemovalIsRecorded)
{
    juce::WaitableEvent told;
    WinMmDeviceWatcher watcher ([&told] { told.signal(); });

    // The names did not change, so nothing is told until an announcement.
    const auto markBefore = WinMmDeviceWatcher::removedDevices().mark();

    ASSERT_TRUE (announce (DBT_DEVNODES_CHANGED, 0)) << "the watcher has a window that takes announcements";
    EXPECT_TRUE (told.wait (5000)) << "the device tree's change is told";
    EXPECT_FALSE (WinMmDeviceWatcher::removedDevices().removedSince (juce::String (pedalPath), markBefore));

    told.reset();
    const InterfaceRemoval removal (pedalPath);
    ASSERT_TRUE (announce (DBT_DEVICEREMOVECOMPLETE, removal.get()));
    EXPECT_TRUE (told.wait (5000)) << "the removal is told";
    EXPECT_TRUE (WinMmDeviceWatcher::removedDevices().removedSince (juce::String (pedalPath), markBefore))
        << "an output opened before the removal is dead, whatever the list shows";
}

TEST (WinMmDeviceWatcher, NothingIsToldOnceItIsDeleted)
{
    std::atomic<int> calls { 0 };
    auto watcher = std::make_unique<WinMmDeviceWatcher> ([&calls] { ++calls; });
    watcher.reset();

    const int afterDeletion = calls.load();
    announce (DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ (calls.load(), afterDeletion);
}
