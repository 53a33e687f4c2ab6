include(GoogleTest)

# tw_add_test(NAME target SOURCES ... [LIBS ...] [GUI] [DB] [LOCALES loc ...] [LABELS label]
#             [TIMEOUT s] [SERIAL])
# Builds a GoogleTest binary and registers its tests with CTest. DB tests require the shared
# MariaDB fixture. With LOCALES the tests are registered once per locale (prefix "loc.").
function(tw_add_test)
    cmake_parse_arguments(T "GUI;DB;SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LOCALES;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_GUI)
        set(main tw_test_main_gui)
    else()
        set(main tw_test_main_core)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${main} tw_testsupport ${T_LIBS} tw_warnings
        GTest::gtest GTest::gmock)
    target_compile_definitions(${T_NAME} PRIVATE
        TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TW_BINARY_DIR="${CMAKE_BINARY_DIR}")

    # gtest_discover_tests flattens list-valued properties, so a test carries one label.
    set(props)
    if(T_LABELS)
        list(GET T_LABELS 0 label)
        list(APPEND props LABELS ${label})
    endif()
    if(T_DB)
        list(APPEND props FIXTURES_REQUIRED mariadb)
    endif()
    if(T_TIMEOUT)
        list(APPEND props TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(NOT T_LOCALES)
        set(T_LOCALES en_US)
    endif()
    foreach(loc IN LISTS T_LOCALES)
        gtest_discover_tests(${T_NAME}
            TEST_PREFIX "${loc}."
            EXTRA_ARGS "--locale=${loc}.UTF-8"
            DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            PROPERTIES ${props})
    endforeach()
endfunction()
