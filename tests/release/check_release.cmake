# The release exe and its package:
#   cmake -DEXE=<exe> -DOBJDUMP=<objdump> -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake>
#         -DSCRATCH=<folder> -DVERSION=<x.y.z> -P check_release.cmake
# The exe carries no debug sections, has its resources, and its manifest names
# the project's version; the package is RestartOrvanth-<version>-win64.zip and
# holds the exe, the README and each picture the README shows, at the path it
# links (docs/...), nothing else.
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

# The resources survive the release's link (sections dropped as unused, the
# link-time optimization): the icon and its group, the event log's message
# table, the version and the manifest, by their types in the resource directory.
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p could not read ${EXE}")
endif()
# The directory's first level: "010   Entry: ID: 0x000003, ..." (three spaces).
string(REGEX MATCHALL "\n[0-9a-f]+   Entry: ID: 0x[0-9a-f]+" type_entries "${headers}")
set(types "")
foreach(entry IN LISTS type_entries)
  string(REGEX REPLACE ".*ID: 0x0*([0-9a-f]+)$" "\\1" type "${entry}")
  list(APPEND types "${type}")
endforeach()
foreach(resource IN ITEMS "3|icon" "e|icon group" "b|message table" "10|version" "18|manifest")
  string(REPLACE "|" ";" resource "${resource}")
  list(GET resource 0 type)
  list(GET resource 1 what)
  if(NOT type IN_LIST types)
    message(FATAL_ERROR "the exe carries no ${what} resource (type 0x${type}); its resource types: ${types}")
  endif()
endforeach()
message(STATUS "the exe's resources: icon, icon group, message table, version, manifest")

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
