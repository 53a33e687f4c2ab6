tw_add_fuzzer(standin_parser_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin_parser_fuzz.cpp
    LIBS standin_sim)
