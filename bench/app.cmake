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

# The fill, idle and memory benchmarks drove the window's cycle on its own thread; they return
# measuring the capture thread and the journal.
if(TARGET tw_benchsupport) # keeping a fill with the totaliser check, against without it
    add_executable(app_continuity_bench app_continuity_bench.cpp)
    target_link_libraries(app_continuity_bench PRIVATE tw_benchsupport tw_journal tw_warnings)
endif()
