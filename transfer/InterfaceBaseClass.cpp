#include "transfer/InterfaceBaseClass.h"
