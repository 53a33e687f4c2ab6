tw_add_test(NAME prices_window_test
    SOURCES prices_fixture.h prices_window.cpp prices_send.cpp
    LIBS tw_prices Qt6::Test
    GUI DB LABELS prices)

# The price send through the real stand-in module and the concentrator simulator, started as
# the stand-in's own tests start them.
tw_add_test(NAME prices_standin_test
    SOURCES prices_fixture.h prices_standin.cpp
        ${PROJECT_SOURCE_DIR}/tests/unit/standin_Processes.cpp
        ${PROJECT_SOURCE_DIR}/tests/unit/standin_Processes.h
    LIBS tw_prices Qt6::Test
    GUI DB LABELS prices
    TIMEOUT 120)
target_include_directories(prices_standin_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
add_dependencies(prices_standin_test automacao concentrator-sim)

tw_add_test(NAME prices_parts_test
    SOURCES prices_parts.cpp
    LIBS tw_prices Qt6::Test
    LOCALES en_US pt_BR
    LABELS prices)
