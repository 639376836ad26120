# cmake -DPROGRAM=benchmark -P runbenchonce.cmake
# Runs one benchmark program briefly. Google Benchmark reports a benchmark
# that failed (SkipWithError) and still exits 0: such a report fails here.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} --benchmark_min_time=0.01
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
message("${output}${errors}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
# The reason on a line of its own, since CMake folds its error messages.
if(output MATCHES "ERROR OCCURRED: '([^']*)'")
    message("${PROGRAM}: a benchmark failed: ${CMAKE_MATCH_1}")
    message(FATAL_ERROR "a benchmark reported an error")
endif()
