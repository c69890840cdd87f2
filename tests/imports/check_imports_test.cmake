# The import check fails an exe that imports a function missing from the list:
#   cmake -DEXE=<exe> -DOBJDUMP=<objdump> -DALLOWED=<list> -DSCRATCH=<folder> -P check_imports_test.cmake
file(STRINGS "${ALLOWED}" allowed)
list(FILTER allowed EXCLUDE REGEX "^user32\\.dll!CreateWindowExW$")
list(JOIN allowed "\n" text)
file(WRITE "${SCRATCH}/without_createwindow.txt" "${text}\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DEXE=${EXE} -DOBJDUMP=${OBJDUMP}
                        -DALLOWED=${SCRATCH}/without_createwindow.txt -P "${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_imports.cmake"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed an exe that imports a function missing from the list")
endif()
string(FIND "${out}${err}" "user32.dll!CreateWindowExW is not on the list" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check failed for another reason: ${out}${err}")
endif()
message(STATUS "the import check names the missing function")
