# `cmake --build build --target bench_once` runs every benchmark program in
# bench/ once and briefly. It measures nothing; CI runs it so that no benchmark
# stops building or running unnoticed, and a benchmark that reports an error
# fails it.
get_property(bench_targets DIRECTORY ${PROJECT_SOURCE_DIR}/bench PROPERTY BUILDSYSTEM_TARGETS)
set(bench_runs)
foreach(target IN LISTS bench_targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND ("benchmark::benchmark" IN_LIST libs OR "benchmark::benchmark_main" IN_LIST libs))
        list(APPEND bench_runs COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}>
             -P ${PROJECT_SOURCE_DIR}/cmake/runbenchonce.cmake)
    endif()
endforeach()
add_custom_target(bench_once ${bench_runs} USES_TERMINAL VERBATIM)
