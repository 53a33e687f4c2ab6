# Fill capture against a real server: pump map, nozzle lookup, fill recording.
# One label only: tw_add_test passes LABELS on as property pairs, and a second label would
# swallow the DB fixture.
tw_add_test(NAME capture_db_tests
    SOURCES capture_pumpmap_test.cpp capture_recorder_test.cpp
    LIBS tw_capture
    DB
    LABELS capture)
