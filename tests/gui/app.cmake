tw_add_test(NAME app_window_tests
    SOURCES app_window_test.cpp
    LIBS tw_app Qt6::Test
    GUI DB
    LABELS app)

# A process that takes the single-instance lock and holds it until its input closes.
add_executable(instance_guard_probe app_instance_probe.cpp)
target_link_libraries(instance_guard_probe PRIVATE tw_app tw_warnings)
tw_add_test(NAME app_instance_tests
    SOURCES app_instance_test.cpp
    LIBS Qt6::Core
    LABELS app)
add_dependencies(app_instance_tests instance_guard_probe)
target_compile_definitions(app_instance_tests PRIVATE
    TW_PROBE="$<TARGET_FILE:instance_guard_probe>")
