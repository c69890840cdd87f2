// Right: the program stands on every floor.
#include "settings/settings.h"
#include "RXSpin/win32/RXSpin.h"
