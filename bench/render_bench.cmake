# Render benchmark: a level-sized scene in a 1280x720 window (needs a display, e.g. xvfb-run).
if(TARGET wf_render)
    set(WF_RENDER_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/render)
    add_executable(render_bench ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp
        ${WF_RENDER_TEST_DIR}/DemoScene.cpp)
    target_include_directories(render_bench PRIVATE ${WF_RENDER_TEST_DIR} /usr/include/imgui)
    target_link_libraries(render_bench PRIVATE wf_render benchmark::benchmark)
endif()
