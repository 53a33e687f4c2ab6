# The Debian package: built once (a fixture), then checked from fresh roots it is extracted
# into. A sanitizer or fuzzing build is not what ships, so it has no package tests.
if(TW_SANITIZE OR TW_FUZZ)
    return()
endif()

set(pkg_test ${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.sh)
set(pkg_env "PKG_BUILD=${CMAKE_BINARY_DIR}" "PKG_SRC=${PROJECT_SOURCE_DIR}")

add_test(NAME packaging.build COMMAND bash ${pkg_test} build)
# generous: on a fresh build folder the package target builds everything first
set_tests_properties(packaging.build PROPERTIES
    FIXTURES_SETUP tw_package LABELS packaging TIMEOUT 3600 ENVIRONMENT "${pkg_env}")

foreach(check contents lintian desktop cli e2e)
    add_test(NAME packaging.${check} COMMAND bash ${pkg_test} ${check})
    set_tests_properties(packaging.${check} PROPERTIES
        FIXTURES_REQUIRED tw_package LABELS packaging TIMEOUT 300 ENVIRONMENT "${pkg_env}")
endforeach()
