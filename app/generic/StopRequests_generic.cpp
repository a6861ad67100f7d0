// A system whose stop requests the program does not take: they end it as the
// system does.

#include "app/StopRequests.h"

void StopRequests::install()
{
}

int StopRequests::endAsStopped (int status)
{
    return status;
}
