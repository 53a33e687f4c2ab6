# LeAbastecimento's round trip against a bare TCP request and answer: prints the ratio,
# asserts nothing.
add_executable(automation_bench automation_bench.cpp)
target_link_libraries(automation_bench PRIVATE standin_wire tw_warnings ${CMAKE_DL_LIBS})
target_compile_definitions(automation_bench PRIVATE TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(automation_bench automacao concentrator-sim)
