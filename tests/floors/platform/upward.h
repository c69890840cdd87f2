// Wrong: the ground floor reaches up to the restart floor.
#pragma once
#include "restart/scheduler.h"
