# The settings reader: any file decodes (UTF-8 or Windows-1252) and reads without crashing, and
# the reading rules hold whatever the file around a known pair says.
tw_add_fuzzer(app_settings_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_settings_fuzz.cpp
    LIBS tw_app)
