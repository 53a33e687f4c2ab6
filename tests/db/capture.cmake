# Fill capture against a real server: pump map, nozzle lookup, fill recording.
tw_add_test(NAME capture_db_tests
    SOURCES capture_pumpmap_test.cpp capture_recorder_test.cpp
    LIBS tw_capture
    DB
    LABELS capture)
