# The release exe and its package:
#   cmake -DEXE=<exe> -DOBJDUMP=<objdump> -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake>
#         -DSCRATCH=<folder> -DVERSION=<x.y.z> -P check_release.cmake
# The exe carries no debug sections; the package is RestartOrvanth-<version>-win64.zip
# and holds the exe and the README, nothing else.
execute_process(COMMAND "${OBJDUMP}" -h "${EXE}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
if(sections MATCHES "\\.debug")
  message(FATAL_ERROR "the release exe carries debug sections:\n${sections}")
endif()
file(SIZE "${EXE}" size)
message(STATUS "RestartOrvanth.exe: ${size} bytes, no debug sections")

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${SCRATCH}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
set(zip "${SCRATCH}/RestartOrvanth-${VERSION}-win64.zip")
if(NOT rc EQUAL 0 OR NOT EXISTS "${zip}")
  message(FATAL_ERROR "cpack made no ${zip}:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${zip}" OUTPUT_VARIABLE listing)
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "^$|/$")
list(SORT entries)
if(NOT entries STREQUAL "README.md;RestartOrvanth.exe")
  message(FATAL_ERROR "the package holds: ${entries}")
endif()
message(STATUS "${zip} holds the exe and the README")
