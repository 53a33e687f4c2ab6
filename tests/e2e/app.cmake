# The whole program: real binary, real stand-in module, the simulator, a real database.
find_package(X11 REQUIRED)
add_executable(x11_close x11_close.c)
target_link_libraries(x11_close PRIVATE X11::X11)

set(e2e_env
    "E2E_BIN=${CMAKE_BINARY_DIR}"
    "E2E_SRC=${PROJECT_SOURCE_DIR}"
    "E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
foreach(name recording tray faults totaliser)
    add_test(NAME e2e.${name}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${name}.sh $<TARGET_FILE:x11_close>)
    set_tests_properties(e2e.${name} PROPERTIES LABELS e2e TIMEOUT 300
        ENVIRONMENT "${e2e_env}")
endforeach()
