tw_add_test(NAME app_unit_tests
    SOURCES app_journal_commands_test.cpp app_settings_test.cpp app_signals_test.cpp
            app_totaliser_options_test.cpp app_version_test.cpp
    LIBS tw_app
    LABELS app)
