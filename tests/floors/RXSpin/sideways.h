// Wrong: RXSpin and restart stand side by side.
#pragma once
#include "restart/moment.h"
