// Right: the program stands on every floor.
#include "RXSpin/win32/RXSpin.h"
#include "settings/settings.h"
