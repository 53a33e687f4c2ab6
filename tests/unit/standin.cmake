# The module stand-in and the concentrator simulator: framing, input formats, and the real
# library against the real simulator over TCP and a socat pseudo-terminal pair.
tw_add_test(NAME standin_wire_tests
    SOURCES standin_wire_test.cpp
    LIBS standin_sim
    LABELS standin)

tw_add_test(NAME standin_link_tests
    SOURCES standin_link_test.cpp standin_Processes.cpp standin_Processes.h
            standin_WireClient.cpp standin_WireClient.h standin_HeldPort.h
    LIBS tw_automation standin_sim Qt6::Network
    LABELS standin
    TIMEOUT 120)
add_dependencies(standin_link_tests automacao automacao_forgetful concentrator-sim)
# A host of the module that dies right after taking a fill.
add_executable(standin_take_fill standin_take_fill.cpp)
target_link_libraries(standin_take_fill PRIVATE tw_automation tw_warnings)
target_compile_definitions(standin_link_tests PRIVATE
    TW_TAKE_FILL="$<TARGET_FILE:standin_take_fill>")
add_dependencies(standin_link_tests standin_take_fill)

# Only the module's operations leave either library.
foreach(module automacao automacao_forgetful)
    add_test(NAME standin.exports.${module}
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${module}>
                -P ${CMAKE_CURRENT_LIST_DIR}/standin_exports.cmake)
    set_tests_properties(standin.exports.${module} PROPERTIES LABELS standin)
endforeach()
