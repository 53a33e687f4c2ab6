tw_add_test(NAME app_cycle_tests
    SOURCES app_cycle_test.cpp app_outage_test.cpp capture_continuity_test.cpp CycleFixture.h
    LIBS tw_capture SQLite::SQLite3
    DB LOCALES en_US pt_BR
    LABELS app)
