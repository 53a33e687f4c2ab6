# Data store against the real server (the shared fixture; the lost-connection cases start a
# server of their own).

# Draws numbers in a process of its own, for the allocator's concurrency test.
add_executable(store_sequence_worker store_sequence_worker.cpp)
target_link_libraries(store_sequence_worker PRIVATE tw_store tw_warnings)

tw_add_test(NAME store_db_tests
    SOURCES store_sequence_test.cpp store_sequence_processes_test.cpp store_query_test.cpp
            store_failure_test.cpp store_demo_data_test.cpp store_GeneralLog.h
    LIBS tw_store
    DB
    LABELS db
    TIMEOUT 180)
target_compile_definitions(store_db_tests PRIVATE
    TW_STORE_SEQUENCE_WORKER="$<TARGET_FILE:store_sequence_worker>")
add_dependencies(store_db_tests store_sequence_worker)
