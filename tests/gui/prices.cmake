tw_add_test(NAME prices_window_test
    SOURCES prices_fixture.h prices_window.cpp prices_send.cpp
    LIBS tw_prices Qt6::Test
    GUI DB LABELS prices)

tw_add_test(NAME prices_parts_test
    SOURCES prices_parts.cpp
    LIBS tw_prices Qt6::Test
    LOCALES en_US pt_BR
    LABELS prices)
