# Fill capture cases that need no server. They run under both regional settings: the log view's
# separator and the date order follow them, and nothing else may (pt_BR's comma must never leak
# into a statement).
tw_add_test(NAME capture_unit_tests
    SOURCES capture_numberformat_test.cpp capture_filltimes_test.cpp
            capture_integertext_test.cpp capture_insertlines_test.cpp
    LIBS tw_capture
    LOCALES en_US pt_BR
    LABELS capture)
