# The size check fails an exe one byte over its limit, and says by how much:
#   cmake -DEXE=<exe> -P check_size_test.cmake
file(SIZE "${EXE}" size)
math(EXPR limit "${size} - 1")
set(check "${CMAKE_CURRENT_LIST_DIR}/check_size.cmake")
execute_process(COMMAND "${CMAKE_COMMAND}" -DEXE=${EXE} -DLIMIT=${limit} -P "${check}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed an exe of ${size} bytes against a limit of ${limit}")
endif()
string(FIND "${out}${err}" "is ${size} bytes, over the limit of ${limit} bytes by 1" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check failed without naming the size and the limit: ${out}${err}")
endif()
# At the exe's own size it passes.
execute_process(COMMAND "${CMAKE_COMMAND}" -DEXE=${EXE} -DLIMIT=${size} -P "${check}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed an exe of exactly its limit, ${size} bytes: ${out}${err}")
endif()
message(STATUS "the size check names the size and the limit, and passes an exe at its limit")
