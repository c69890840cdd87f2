// Wrong: what tells of the watch stands below it and never reaches up to it.
#pragma once
#include "watch/studio_keeper.h"
