# Two Debian packages from one build: `cmake --build build --target package`.
#   halvik      the windows, the menu entry, the icons, the metainfo, the manual pages
#   halvik-cli  the terminal peer and its manual pages (no Qt)
# The dependencies come from dpkg-shlibdeps; each package carries the copyright file and the
# changelog in its documentation folder.
find_program(GZIP gzip REQUIRED)

set(debian_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${debian_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${debian_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${debian_changelog})

set(package_components cli)
if(HALVIK_BUILD_UI)
  list(APPEND package_components halvik)
endif()
foreach(component ${package_components})
  if(component STREQUAL "cli")
    set(package halvik-cli)
  else()
    set(package halvik)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${debian_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Halvik developers")
set(CPACK_PACKAGE_CONTACT "Halvik developers <halvik@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_HALVIK_PACKAGE_NAME halvik)
# Qt's own texts in Bulgarian; loaded at start whatever the locale.
set(CPACK_DEBIAN_HALVIK_PACKAGE_DEPENDS "qt6-translations-l10n")
# The dialogs' texts are measured to fit with Debian's default fonts.
set(CPACK_DEBIAN_HALVIK_PACKAGE_RECOMMENDS "halvik-cli, fonts-dejavu-core")
set(CPACK_COMPONENT_HALVIK_DESCRIPTION
    "carry one file to another computer over a direct connection
Halvik carries one file at a time between two computers over a direct TCP
connection, with windows in Bulgarian. Each side shows its own number (host
and port); the two people pass the numbers to each other and type them in.
.
The file is scrambled with a keystream, not encrypted.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME halvik-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION net)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "carry one file over a direct connection, from a terminal
halvik-cli sends and receives exactly as the windows of halvik do, so either
end of a transfer can be a window or a terminal. It needs no display and no
Qt.
.
The file is scrambled with a keystream, not encrypted.")

include(CPack)
