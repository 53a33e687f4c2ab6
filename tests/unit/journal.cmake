# The fill journal on real files.
tw_add_test(NAME journal_tests
    SOURCES journal_test.cpp journal_series_test.cpp journal_daymovement_test.cpp
    LIBS tw_journal SQLite::SQLite3
    LABELS journal)
