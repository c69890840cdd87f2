# The link check finds each wrong link of the fixture tree beside this file,
# and only those:  cmake -P check_links_test.cmake
cmake_minimum_required(VERSION 3.25)
set(here "${CMAKE_CURRENT_LIST_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${here}/fixture -P "${here}/check_links.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " report "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with broken links:\n${report}")
endif()
foreach(expected
    "README.md links docs/gone.md, which does not exist"
    "README.md links docs/page.md#gone-heading, a heading its file does not have"
    "README.md links #not-here, a heading its file does not have"
    "docs/page.md links gone.png, which does not exist")
  string(FIND "${report}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check missed: ${expected}\nIt said: ${report}")
  endif()
endforeach()
foreach(innocent "docs/page.md links ../README.md" "picture.png," "links docs/page.md," "#a-heading" "#again-1"
    "#own-heading" "example.org" "in-code" "in-fence")
  string(FIND "${report}" "${innocent}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check blamed a link that is right (${innocent}): ${report}")
  endif()
endforeach()
message(STATUS "the link check finds every broken link of the fixture")
