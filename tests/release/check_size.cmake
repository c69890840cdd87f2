# The release exe stays small:
#   cmake -DEXE=<exe> -DLIMIT=<bytes> -P check_size.cmake
# Fails when the exe is larger than LIMIT bytes, naming its size and the limit.
foreach(var EXE LIMIT)
  if(NOT ${var})
    message(FATAL_ERROR "usage: cmake -DEXE=<exe> -DLIMIT=<bytes> -P check_size.cmake")
  endif()
endforeach()
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "no exe at ${EXE}")
endif()
file(SIZE "${EXE}" size)
get_filename_component(name "${EXE}" NAME)
if(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${name} is ${size} bytes, over the limit of ${LIMIT} bytes by ${over}: "
                      "look for what grew with x86_64-w64-mingw32-nm --size-sort -C on an exe linked without -s, "
                      "or with the map file of -Wl,-Map")
endif()
math(EXPR left "${LIMIT} - ${size}")
message(STATUS "${name} is ${size} bytes, within the limit of ${LIMIT} bytes (${left} to spare)")
