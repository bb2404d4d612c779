add_executable(bench_core ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp)
target_link_libraries(bench_core PRIVATE wf_core benchmark::benchmark)
