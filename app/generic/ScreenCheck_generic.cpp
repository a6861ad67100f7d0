// A desktop system's program always has a screen to show its window on.

#include "app/ScreenCheck.h"

bool ScreenCheck::canShowWindows()
{
    return true;
}

void ScreenCheck::releaseDisplay()
{
}
