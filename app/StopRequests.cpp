/*
 * Holds the one counter that note() raises and count() reads.
 */
#include "app/StopRequests.h"

std::atomic<int> StopRequests::requests { 0 };
