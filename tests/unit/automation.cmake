# The module interface library: record decoding, result texts, the loader.
add_library(automation_partial_module SHARED ${CMAKE_CURRENT_LIST_DIR}/automation_partial_module.c)
target_link_libraries(automation_partial_module PRIVATE tw_warnings)

tw_add_test(NAME automation_tests
    SOURCES automation_decoder_test.cpp automation_loader_test.cpp
    LIBS tw_automation Qt6::Network
    LOCALES en_US pt_BR
    LABELS automation)
target_compile_definitions(automation_tests PRIVATE
    TW_PARTIAL_MODULE="$<TARGET_FILE:automation_partial_module>")
add_dependencies(automation_tests automacao automation_partial_module)
