// Wrong: RXSpin and tell stand side by side.
#pragma once
#include "platform/moment.h"
#include "tell/activity_log.h"
