# Checks that every include in a source tree runs down the floors, never up or
# sideways, and that portable code stays free of Win32:
#   cmake -DROOT=<src folder> -P check_floors.cmake
# Floors, lowest first: platform; restart and RXSpin (side by side, neither
# includes the other); settings; the program (files at the top of the tree).
# A file outside every win32/ folder, below the program, includes neither a
# win32/ header nor <windows.h>. Prints each violation and fails when there is one.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<src folder> -P check_floors.cmake")
endif()

set(floor_platform 0)
set(floor_restart 1)
set(floor_RXSpin 1)
set(floor_settings 2)
set(top_floor 3)

# The floor of a path relative to ROOT, by its first folder; -1 for an unknown folder.
function(floor_of path out)
  string(REGEX MATCH "^[^/]+/" first "${path}")
  string(REGEX REPLACE "/$" "" first "${first}")
  if(first STREQUAL "")
    set(${out} ${top_floor} PARENT_SCOPE)
  elseif(DEFINED floor_${first})
    set(${out} ${floor_${first}} PARENT_SCOPE)
  else()
    set(${out} ${top_floor} PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT sources)
set(violations "")
foreach(source IN LISTS sources)
  floor_of("${source}" own)
  string(REGEX MATCH "^[^/]+/" own_folder "${source}")
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
    if(own LESS top_floor AND NOT source MATCHES "(^|/)win32/")
      if(included MATCHES "(^|/)win32/" OR included STREQUAL "windows.h")
        list(APPEND violations "${source} is portable but includes ${included}")
      endif()
    endif()
    # Only the project's own headers have a floor.
    string(REGEX MATCH "^[^/]+/" included_folder "${included}")
    string(REGEX REPLACE "/$" "" folder_name "${included_folder}")
    if(NOT DEFINED floor_${folder_name} OR NOT line MATCHES "\"")
      continue()
    endif()
    set(theirs ${floor_${folder_name}})
    if(theirs GREATER own)
      list(APPEND violations "${source} includes ${included} from a floor above its own")
    elseif(theirs EQUAL own AND NOT included_folder STREQUAL own_folder)
      list(APPEND violations "${source} includes ${included} from beside its own floor")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the floors:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "floors hold in ${count} files")
