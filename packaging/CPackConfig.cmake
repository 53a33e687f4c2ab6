# Install rules and the Debian package (cmake --build BUILD --target package).
# Everything of the program lives in /opt/tankwarden: it finds its settings file and its
# automation module beside its own (link-resolved) executable, so they must stay together.
# Only the settings file itself (linked from there), the desktop integration, the /usr/bin
# link and the documents live outside it.

set(TW_PREFIX opt/tankwarden)
set(TW_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS tankwarden concentrator-sim RUNTIME DESTINATION ${TW_PREFIX})
install(TARGETS automacao LIBRARY DESTINATION ${TW_PREFIX} NAMELINK_SKIP)
install(PROGRAMS ${TW_PACKAGING_DIR}/tankwarden-session DESTINATION ${TW_PREFIX})
install(FILES ${TW_PACKAGING_DIR}/tankwarden-autostart.desktop DESTINATION ${TW_PREFIX})
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql ${TW_PACKAGING_DIR}/grants.sql
    DESTINATION ${TW_PREFIX}/db)

# /usr/bin/tankwarden -> /opt/tankwarden/tankwarden (absolute, as Debian wants links between
# top-level folders). Made at configure time and installed as the link it is.
set(TW_LINK_DIR ${CMAKE_BINARY_DIR}/packaging-link)
file(MAKE_DIRECTORY ${TW_LINK_DIR})
file(CREATE_LINK /${TW_PREFIX}/tankwarden ${TW_LINK_DIR}/tankwarden SYMBOLIC)
install(FILES ${TW_LINK_DIR}/tankwarden DESTINATION usr/bin)

# The settings file is the station's own once edited, a configuration file that dpkg keeps
# across upgrades; Debian keeps those in /etc. The program reads it through a link beside its
# executable.
set(TW_SETTINGS /etc/tankwarden/tankwarden.ini)
install(FILES ${TW_PACKAGING_DIR}/tankwarden.ini DESTINATION etc/tankwarden)
file(MAKE_DIRECTORY ${TW_LINK_DIR}/settings)
file(CREATE_LINK ${TW_SETTINGS} ${TW_LINK_DIR}/settings/tankwarden.ini SYMBOLIC)
install(FILES ${TW_LINK_DIR}/settings/tankwarden.ini DESTINATION ${TW_PREFIX})

install(FILES ${TW_PACKAGING_DIR}/tankwarden.desktop DESTINATION usr/share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/icon.png
    DESTINATION usr/share/icons/hicolor/64x64/apps RENAME tankwarden.png)
install(FILES
    ${PROJECT_SOURCE_DIR}/docs/installing.md
    ${PROJECT_SOURCE_DIR}/docs/settings.md
    ${PROJECT_SOURCE_DIR}/docs/database.md
    ${PROJECT_SOURCE_DIR}/docs/error-file.md
    ${PROJECT_SOURCE_DIR}/docs/outages.md
    ${PROJECT_SOURCE_DIR}/docs/checking-with-concentrator-sim.md
    ${PROJECT_SOURCE_DIR}/docs/windows-build.md
    DESTINATION usr/share/doc/tankwarden)

# What Debian wants beside the documents: the copyright file, and the changelog compressed
# with gzip -9 and no name or time stamp, so the same sources give the same package.
set(TW_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${TW_PACKAGING_DIR}/changelog.in ${TW_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${TW_CHANGELOG}.gz
    COMMAND sh -c "gzip -9nc < \"$1\" > \"$1.gz\"" sh ${TW_CHANGELOG}
    DEPENDS ${TW_CHANGELOG}
    COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(tw_changelog ALL DEPENDS ${TW_CHANGELOG}.gz)
install(FILES ${TW_PACKAGING_DIR}/copyright ${TW_CHANGELOG}.gz
    DESTINATION usr/share/doc/tankwarden)
install(FILES ${TW_PACKAGING_DIR}/lintian-overrides
    DESTINATION usr/share/lintian/overrides RENAME tankwarden)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tankwarden)
set(CPACK_PACKAGE_VENDOR "Quorix")
set(CPACK_PACKAGE_CONTACT "TankWarden maintainers <tankwarden@quorix.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fill capture for fuel stations (tray program)")
set(CPACK_PACKAGE_DESCRIPTION
    "Polls the station's pump-automation concentrator every 500 ms, shows each\n\
fill and records it in the back-office MariaDB/MySQL database. Ships the\n\
stand-in automation module libautomacao.so and the concentrator simulator\n\
concentrator-sim for checking a set-up.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorix.invalid/tankwarden")
# The libraries the binaries link (Qt 6 Widgets, MariaDB Connector/C, the C++ runtime) come
# from dpkg-shlibdeps; the X11 platform plugin and Qt's own translations (Sim/Não on a
# Portuguese station) are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client")
# The settings file is the station's own once edited: upgrades must not overwrite it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TW_PACKAGING_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
