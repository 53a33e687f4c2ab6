tw_add_fuzzer(automation_decoder_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_decoder_fuzz.cpp
    LIBS tw_automation)
