# The floor check finds each kind of wrong include in the fixture tree beside
# this file, and only those:  cmake -P check_floors_test.cmake
set(here "${CMAKE_CURRENT_LIST_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${here} -P "${here}/../../cmake/check_floors.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " report "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong includes:\n${report}")
endif()
foreach(expected
    "platform/upward.h includes watch/scheduler.h from a floor above its own"
    "tell/upward.h includes watch/studio_keeper.h from a floor above its own"
    "RXSpin/sideways.h includes tell/activity_log.h from beside its own floor"
    "settings/portable.cpp is portable but includes windows.h"
    "settings/portable.cpp is portable but includes commctrl.h"
    "settings/portable.cpp is portable but includes platform/win32/text.h"
    "tell/registry.h is portable but includes winreg.h"
    "tell/registry.h is portable but includes shellapi.h")
  string(FIND "${report}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check missed: ${expected}\nIt said: ${report}")
  endif()
endforeach()
foreach(innocent "fine.h" "Program.cpp" "watch/target.h" "cstdint" "includes string" "gtest/gtest.h"
    "but includes platform/moment.h")
  string(FIND "${report}" "${innocent}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check blamed an include that is right (${innocent}): ${report}")
  endif()
endforeach()
message(STATUS "the floor check finds every wrong include of the fixture")
