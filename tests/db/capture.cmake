# Fill capture against a real server: pump map, nozzle lookup, fill recording.
tw_add_test(NAME capture_db_tests
    SOURCES capture_pumpmap_test.cpp capture_recorder_test.cpp
    LIBS tw_capture
    DB
    LABELS capture)

# The station's capture killed at each step between the read and the journal's mark, and
# started again: a child process of its own, with the real stand-in and simulator.
add_executable(capture_crash_child capture_crash_child.cpp)
target_link_libraries(capture_crash_child PRIVATE tw_capture tw_warnings)
tw_add_test(NAME capture_crash_tests
    SOURCES capture_crash_test.cpp
        ${PROJECT_SOURCE_DIR}/tests/unit/standin_Processes.cpp
        ${PROJECT_SOURCE_DIR}/tests/unit/standin_Processes.h
    LIBS tw_journal Qt6::Core
    DB LABELS capture
    TIMEOUT 300)
target_include_directories(capture_crash_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_compile_definitions(capture_crash_tests PRIVATE
    TW_CHILD="$<TARGET_FILE:capture_crash_child>" TW_MODULE="$<TARGET_FILE:automacao>")
add_dependencies(capture_crash_tests capture_crash_child automacao concentrator-sim)
