# The data store's cost over bare libmariadb: prints ratios, asserts nothing.
add_executable(store_bench store_bench.cpp)
target_link_libraries(store_bench PRIVATE tw_store tw_warnings)
target_compile_definitions(store_bench PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
