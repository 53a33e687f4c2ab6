# Data store cases that need no server: markers, literals, statement text, field readings,
# the error file.
tw_add_test(NAME store_unit_tests
    SOURCES store_markers_test.cpp store_field_test.cpp store_statement_test.cpp
    LIBS tw_store
    LABELS unit)

# The error file's separators follow the regional settings: en_US and pt_BR write "/" and ":",
# de_DE writes dots in the date.
tw_add_test(NAME store_errorfile_tests
    SOURCES store_errorfile_test.cpp
    LIBS tw_store
    LOCALES en_US pt_BR de_DE
    LABELS unit)
