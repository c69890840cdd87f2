# The release exe and its package:
#   cmake -DEXE=<exe> -DOBJDUMP=<objdump> -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake>
#         -DSCRATCH=<folder> -DVERSION=<x.y.z> -P check_release.cmake
# The exe carries no debug sections and its manifest the project's version; the
# package is RestartOrvanth-<version>-win64.zip and holds the exe, the README and
# each picture the README shows, at the path it links (docs/...), nothing else.
cmake_minimum_required(VERSION 3.25)
set(readme "${CMAKE_CURRENT_LIST_DIR}/../../README.md")
execute_process(COMMAND "${OBJDUMP}" -h "${EXE}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
if(sections MATCHES "\\.debug")
  message(FATAL_ERROR "the release exe carries debug sections:\n${sections}")
endif()
file(SIZE "${EXE}" size)
message(STATUS "RestartOrvanth.exe: ${size} bytes, no debug sections")

# The manifest is stored as text in the exe's resources.
file(STRINGS "${EXE}" identity REGEX "assemblyIdentity[^>]*name=\"Orvanth\\.RestartOrvanth\"")
string(REPLACE "." "\\." version_pattern "${VERSION}.0")
if(NOT identity MATCHES "version=\"${version_pattern}\"")
  message(FATAL_ERROR "the exe's manifest does not name version ${VERSION}.0: ${identity}")
endif()
message(STATUS "the manifest's assembly version is ${VERSION}.0")

file(READ "${readme}" readme_text)
# Each link target "(docs/....png)"; the "]" before it stays out of the match,
# since a list element with a bracket does not split.
string(REGEX MATCHALL "\\([^() ]+\\.png\\)" links "${readme_text}")
set(pictures "")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\((.+)\\)$" "\\1" picture "${link}")
  list(APPEND pictures "${picture}")
endforeach()
list(REMOVE_DUPLICATES pictures)
if(NOT pictures)
  message(FATAL_ERROR "found no picture in ${readme}")
endif()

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
set(expected README.md RestartOrvanth.exe ${pictures})
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the package holds: ${entries}\nexpected: ${expected}")
endif()
# The packaged pictures are the repository's.
set(unpacked "${SCRATCH}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${zip}" WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE rc)
foreach(picture IN LISTS pictures)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${unpacked}/${picture}"
                          "${CMAKE_CURRENT_LIST_DIR}/../../${picture}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the package's ${picture} differs from the repository's")
  endif()
endforeach()
message(STATUS "${zip} holds the exe, the README and its pictures: ${pictures}")
