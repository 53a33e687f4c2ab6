# Qt's own texts under each regional setting, as the program loads them.
tw_add_test(NAME ui_translations_test
    SOURCES ui_translations_test.cpp
    LIBS tw_ui
    GUI
    LOCALES en_US pt_BR
    LABELS ui)
