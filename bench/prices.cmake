# The price send's own cost over bare SetPrice calls, through the stand-in module and the
# concentrator simulator: prints the ratio, asserts nothing. Uses the test support's
# throwaway database, so it is built with the tests.
if(NOT TARGET tw_testsupport)
    return()
endif()
add_executable(prices_bench prices_bench.cpp)
target_link_libraries(prices_bench PRIVATE tw_prices tw_benchsupport tw_testsupport tw_warnings)
target_compile_definitions(prices_bench PRIVATE TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(prices_bench automacao concentrator-sim)
