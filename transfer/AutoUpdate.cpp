/*
 * Holds the program's single copy of the flag, off at start.
 */
#include "transfer/AutoUpdate.h"

bool autoupdate = false;
