# Install rules and the Debian package (cmake --build BUILD --target package).
# Everything of the program lives in /opt/tankwarden: it finds its settings file and its
# automation module beside its own (link-resolved) executable, so they must stay together.
# Only the desktop integration and the /usr/bin link live outside it.

set(TW_PREFIX opt/tankwarden)
set(TW_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS tankwarden concentrator-sim RUNTIME DESTINATION ${TW_PREFIX})
install(TARGETS automacao LIBRARY DESTINATION ${TW_PREFIX} NAMELINK_SKIP)
install(PROGRAMS ${TW_PACKAGING_DIR}/tankwarden-session DESTINATION ${TW_PREFIX})
install(FILES
    ${TW_PACKAGING_DIR}/tankwarden.ini
    ${TW_PACKAGING_DIR}/tankwarden-autostart.desktop
    DESTINATION ${TW_PREFIX})
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql ${TW_PACKAGING_DIR}/grants.sql
    DESTINATION ${TW_PREFIX}/db)

# /usr/bin/tankwarden -> /opt/tankwarden/tankwarden (absolute, as Debian wants links between
# top-level folders). Made at configure time and installed as the link it is.
set(TW_LINK_DIR ${CMAKE_BINARY_DIR}/packaging-link)
file(MAKE_DIRECTORY ${TW_LINK_DIR})
file(CREATE_LINK /${TW_PREFIX}/tankwarden ${TW_LINK_DIR}/tankwarden SYMBOLIC)
install(FILES ${TW_LINK_DIR}/tankwarden DESTINATION usr/bin)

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tankwarden)
set(CPACK_PACKAGE_VENDOR "Quorix")
set(CPACK_PACKAGE_CONTACT "TankWarden maintainers <tankwarden@quorix.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fill capture for fuel stations (tray program)")
set(CPACK_PACKAGE_DESCRIPTION
    "Polls the station's pump-automation concentrator every 500 ms, shows each fill and\n\
records it in the back-office MariaDB/MySQL database. Ships the stand-in automation module\n\
libautomacao.so and the concentrator simulator concentrator-sim for checking a set-up.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorix.invalid/tankwarden")
# The libraries the binaries link (Qt 6 Widgets, MariaDB Connector/C, the C++ runtime) come
# from dpkg-shlibdeps; the X11 platform plugin is loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client")
# The settings file is the station's own once edited: upgrades must not overwrite it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TW_PACKAGING_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
