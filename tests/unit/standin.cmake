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
add_dependencies(standin_link_tests automacao concentrator-sim)

# Only the module's operations leave the library.
add_test(NAME standin.exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:automacao>
            -P ${CMAKE_CURRENT_LIST_DIR}/standin_exports.cmake)
set_tests_properties(standin.exports PROPERTIES LABELS standin)
