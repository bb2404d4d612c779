# Render benchmark: a real level against a naive renderer in one window (needs a display, e.g.
# xvfb-run). Links the whole game to play a theme scene.
if(TARGET wf_app AND TARGET wf_render)
    pkg_check_modules(WF_BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
    pkg_check_modules(WF_BENCH_EPOXY REQUIRED IMPORTED_TARGET epoxy)
    add_executable(bench_render
        ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bench_render_alloc.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bench_render_level.cpp
        ${CMAKE_CURRENT_LIST_DIR}/bench_render_naive.cpp)
    target_link_libraries(bench_render PRIVATE wf_app PkgConfig::WF_BENCH_SDL2
        PkgConfig::WF_BENCH_EPOXY)
    target_compile_definitions(bench_render PRIVATE WF_BENCH_ASSETS="${WF_SOURCE_ASSETS}")
endif()
