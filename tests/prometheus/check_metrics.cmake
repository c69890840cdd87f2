# The metrics file's text passes promtool's parser and lint:
#   cmake -DSAMPLE=<metrics_sample> -DPROMTOOL=<promtool> -DSCRATCH=<folder> -P check_metrics.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${SAMPLE}" "${SCRATCH}/fixture.prom" "${SCRATCH}/empty.prom" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "metrics_sample failed: ${result}")
endif()
foreach(name fixture empty)
  execute_process(COMMAND "${PROMTOOL}" check metrics INPUT_FILE "${SCRATCH}/${name}.prom"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${SCRATCH}/${name}.prom" text)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "promtool check metrics refused the ${name} text (${result}):\n${out}${err}\nThe text:\n${text}")
  endif()
  message(STATUS "promtool check metrics takes the ${name} text")
endforeach()
