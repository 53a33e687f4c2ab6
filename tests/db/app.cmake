tw_add_test(NAME app_cycle_tests
    SOURCES app_cycle_test.cpp app_outage_test.cpp capture_continuity_test.cpp CycleFixture.h
    LIBS tw_capture SQLite::SQLite3
    DB LOCALES en_US pt_BR
    LABELS app)

# The gap listing and the day's report: a journal on a real file, product names from a real
# server or none.
tw_add_test(NAME app_report_tests
    SOURCES app_report_test.cpp
    LIBS tw_app
    DB LOCALES en_US pt_BR
    LABELS app)
