# The application's benchmarks: recording one fill against bare libmariadb, the idle cycle's
# CPU per hour, peak memory over many fills. Each prints its figures and asserts nothing. They
# use the test support's throwaway database, so they are built with the tests.
if(NOT TARGET tw_testsupport)
    return()
endif()
if(NOT TARGET tw_benchsupport)
    add_library(tw_benchsupport STATIC
        support/BenchMain.cpp support/BenchMain.h
        support/Measure.cpp support/Measure.h
        support/Simulator.cpp support/Simulator.h
        support/Station.cpp support/Station.h)
    target_include_directories(tw_benchsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(tw_benchsupport PRIVATE TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_libraries(tw_benchsupport PUBLIC tw_app tw_testsupport PRIVATE tw_warnings)
    add_dependencies(tw_benchsupport automacao concentrator-sim)
endif()

foreach(bench fill idle rss)
    add_executable(app_${bench}_bench app_${bench}_bench.cpp)
    target_link_libraries(app_${bench}_bench PRIVATE tw_benchsupport tw_warnings)
    target_compile_definitions(app_${bench}_bench PRIVATE TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
endforeach()
target_link_libraries(app_idle_bench PRIVATE standin_wire)
