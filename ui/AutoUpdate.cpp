/*
 * Defines the process-wide flag, which starts out off.
 */
#include "ui/AutoUpdate.h"

bool autoupdate = false;
