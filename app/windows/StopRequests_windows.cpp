// The console's Ctrl-C and Ctrl-Break are counted; Windows runs the handler on
// a thread of its own. Closing the console still ends the program, as
// Windows ends it once the handler returns.

#include "app/StopRequests.h"

#include <windows.h>

namespace
{
    BOOL WINAPI countStopRequest (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
                // (The event plus one: CTRL_C_EVENT is 0, which means no signal.)
                StopRequests::noteSignal ((int) event + 1, true);
                return TRUE;

            default:
                return FALSE;
        }
    }
}

// A console program that Ctrl-C or Ctrl-Break ended ends with this status.
int StopRequests::endAsStopped (int status)
{
    return firstSignal() != 0 ? (int) STATUS_CONTROL_C_EXIT : status;
}

void StopRequests::install()
{
    ::SetConsoleCtrlHandler (countStopRequest, TRUE);
}
