# The capture thread and the journal: recording one fill and catching up a backlog against bare
# SQLite and bare libmariadb, and the CPU of an idle station against a bare module round trip.
# Each prints its figures and ratios and asserts nothing.
if(NOT TARGET tw_benchsupport)
    return()
endif()
foreach(bench capture_fill_bench capture_catchup_bench capture_idle_bench)
    add_executable(${bench} ${bench}.cpp)
    target_include_directories(${bench} PRIVATE ${PROJECT_SOURCE_DIR}/tests/db)
    target_link_libraries(${bench} PRIVATE tw_capture tw_benchsupport tw_warnings)
endforeach()
