# Checks that every include in a source tree runs down the floors, never up or
# sideways, and that portable code stays free of Win32:
#   cmake -DROOT=<src folder> -P check_floors.cmake
# Floors, lowest first: platform; tell, RXSpin and dumps (side by side, none
# includes another); watch, station and metrics (side by side too); settings;
# the program (files at the top of the tree).
# A file outside every win32/ folder, below the program, includes neither a
# win32/ header nor any header of the system: <windows.h>, and with it every
# other Windows SDK header (<shellapi.h>, <commctrl.h>, <winreg.h>, ...). Rather
# than a list of the SDK's headers, which grows with each SDK, portable code may
# include only what builds everywhere: the C++ standard library (C++23, the C
# headers in both their forms), GoogleTest and Google Benchmark. A header in
# quotes that is not the project's own counts as a system header too. Prints
# each violation and fails when there is one.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<src folder> -P check_floors.cmake")
endif()

set(floor_platform 0)
set(floor_tell 1)
set(floor_RXSpin 1)
set(floor_dumps 1)
set(floor_watch 2)
set(floor_station 2)
set(floor_metrics 2)
set(floor_settings 3)
set(top_floor 4)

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

set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution expected filesystem flat_map flat_set format
  forward_list fstream functional future generator initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map mdspan memory memory_resource mutex new numbers numeric optional
  ostream print queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span spanstream sstream stack stacktrace stdexcept stdfloat stop_token streambuf string
  string_view strstream syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
  unordered_set utility valarray variant vector version)
set(c_headers
  assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp signal stdalign stdarg
  stdatomic stdbool stddef stdint stdio stdlib string tgmath time uchar wchar wctype)
foreach(name IN LISTS c_headers)
  list(APPEND standard_headers c${name} ${name}.h)
endforeach()
set(portable_library_folders gtest gmock benchmark)

# True when `included` builds everywhere: a standard header, or one of a
# portable library's.
function(is_portable_header included out)
  string(REGEX MATCH "^[^/]+" first "${included}")
  if(included IN_LIST standard_headers OR (NOT first STREQUAL included AND first IN_LIST portable_library_folders))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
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
    string(REGEX MATCH "^[^/]+/" included_folder "${included}")
    string(REGEX REPLACE "/$" "" folder_name "${included_folder}")
    if(own LESS top_floor AND NOT source MATCHES "(^|/)win32/")
      # A header of the system: in angle brackets, or in quotes but neither
      # beside the file nor under a floor's folder.
      get_filename_component(source_folder "${ROOT}/${source}" DIRECTORY)
      set(system_header FALSE)
      if(line MATCHES "include[ \t]*<" OR (NOT DEFINED floor_${folder_name} AND NOT EXISTS "${source_folder}/${included}"))
        set(system_header TRUE)
      endif()
      is_portable_header("${included}" portable)
      if(included MATCHES "(^|/)win32/" OR (system_header AND NOT portable))
        list(APPEND violations "${source} is portable but includes ${included}")
      endif()
    endif()
    # Only the project's own headers have a floor.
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
