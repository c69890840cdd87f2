// Wrong: the ground floor reaches up to the watch floor.
#pragma once
#include "watch/scheduler.h"
