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
                StopRequests::note();
                return TRUE;

            default:
                return FALSE;
        }
    }
}

void StopRequests::install()
{
    ::SetConsoleCtrlHandler (countStopRequest, TRUE);
}
