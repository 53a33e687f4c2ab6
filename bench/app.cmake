# The whole program: peak memory over many fills (the window, its capture thread and the
# journal) and the stalls of its window under Xvfb with a real tray. Each prints its figures
# and asserts nothing.
if(TARGET tw_benchsupport)
    add_executable(app_rss_bench app_rss_bench.cpp)
    target_link_libraries(app_rss_bench PRIVATE tw_benchsupport tw_warnings)
endif()

# The stall benchmark is a script around the real binary; its probe is an X client of our own.
# `cmake --build build --target app_stall_bench` builds what it runs; build/bench/app_stall_bench
# runs it.
find_package(X11)
if(X11_FOUND AND TARGET concentrator-sim)
    add_executable(stall_probe stall_probe.c)
    target_link_libraries(stall_probe PRIVATE X11::X11)
    target_compile_options(stall_probe PRIVATE -Wall -Wextra -Werror)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/app_stall_bench
        CONTENT "#!/bin/sh\nexec env E2E_BIN='${CMAKE_BINARY_DIR}' E2E_SRC='${PROJECT_SOURCE_DIR}' E2E_ARTIFACTS='${CMAKE_CURRENT_BINARY_DIR}/stall-artifacts' bash '${CMAKE_CURRENT_SOURCE_DIR}/app_stall_bench.sh' '$<TARGET_FILE:stall_probe>' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    add_custom_target(app_stall_bench DEPENDS stall_probe tankwarden automacao concentrator-sim)
endif()

# Keeping a fill with the totaliser check, against keeping it without.
if(TARGET tw_benchsupport)
    add_executable(app_continuity_bench app_continuity_bench.cpp)
    target_link_libraries(app_continuity_bench PRIVATE tw_benchsupport tw_journal tw_warnings)
endif()
