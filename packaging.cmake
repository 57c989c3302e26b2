# Installation and the Debian package: the executables in bin/, the documents
# under share/nerrik/ (where the program looks when they are not beside it),
# the desktop entry, the icon in the hicolor theme and the manual pages.
include(GNUInstallDirs)

set(NERRIK_SHARE ${CMAKE_INSTALL_DATADIR}/nerrik)
install(TARGETS nerrik nerrik-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${NERRIK_HELP} DESTINATION ${NERRIK_SHARE}/help)
install(FILES ${NERRIK_LECTURES} DESTINATION ${NERRIK_SHARE}/Lectures)
install(FILES ${NERRIK_SAMPLES} DESTINATION "${NERRIK_SHARE}/Примеры программ")

set(package ${CMAKE_SOURCE_DIR}/resources/package)
install(FILES ${package}/nerrik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nerrik-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME nerrik.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/nerrik.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog go compressed, as Debian wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed ${CMAKE_BINARY_DIR}/package)
set(outputs "")
foreach(source nerrik.1 nerrik-tool.1 changelog)
  add_custom_command(OUTPUT ${compressed}/${source}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND ${GZIP_PROGRAM} -9nc ${package}/${source} > ${compressed}/${source}.gz
    DEPENDS ${package}/${source})
  list(APPEND outputs ${compressed}/${source}.gz)
endforeach()
add_custom_target(nerrik_package_files ALL DEPENDS ${outputs})
install(FILES ${compressed}/nerrik.1.gz ${compressed}/nerrik-tool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${compressed}/changelog.gz ${package}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nerrik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nerrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nerrik developers")
set(CPACK_PACKAGE_CONTACT "Nerrik developers <nerrik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching and testing program for the Theory of Algorithms")
set(CPACK_PACKAGE_DESCRIPTION
"Nerrik gives students timed tests whose tasks are multiple-choice questions
and programs for the unlimited register machine and the Turing machine,
which it checks by running them. Both machines also serve as interpreters.
A teacher edits tests and students behind a password and reads results and
reports. The interface is Russian; lectures and sample programs come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
