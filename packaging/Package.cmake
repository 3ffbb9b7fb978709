# What the Debian package installs, and the package itself (scripts/package runs CPack).
#   bin/                       kesta, kesta-cli, kesta-sim, Bootloader (the window starts the
#                              firmware tool from its own folder)
#   share/applications/        the desktop entry
#   share/icons/hicolor/       the icon
#   share/kesta/manual/        the user manual (the window finds it from bin/ as ../share/...)
#   share/doc/kesta/           the note on serial ports and the dialout group, the copyright
#                              (machine-readable) and the changelog
#   share/man/man1/            the programs' manual pages, made from their --help at build time
#   share/bash-completion/     kesta-cli's completion (the program answers it: CliCompletion)
#   share/metainfo/            the AppStream metadata
#   /lib/systemd/system/       kesta-gateway.service: kesta-cli serve as a service (not enabled
#                              on installation: it needs its broker and buses first)
#   /etc/kesta/gateway.conf    the service's options, a conffile (dpkg keeps the user's edits)
include(GNUInstallDirs)
set(kesta_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kesta)

install(TARGETS kesta kesta-cli kesta-sim Bootloader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kesta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kesta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kesta/manual)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/serial-ports.txt ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${kesta_doc_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kesta-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kesta-cli)
# The metadata's file is named by the component's id.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kesta.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME invalid.kesta.kesta.metainfo.xml)
# Debian 12 keeps packaged units in /lib, not /usr/lib.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kesta-gateway.service DESTINATION /lib/systemd/system)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/gateway.conf DESTINATION /etc/kesta)

# The package's version is the one the program shows: major, a point, minor in two digits (2.05).
if(PROJECT_VERSION_MINOR LESS 10)
  set(KESTA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(KESTA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()

# Manual pages and the changelog, compressed as Debian keeps them (gzip -9n: no name or time
# inside, so a rebuild gives the same bytes). The sanitized and fuzz builds make no package.
if(NOT KESTA_SANITIZE AND NOT KESTA_FUZZ)
  find_program(KESTA_HELP2MAN help2man REQUIRED)
  set(kesta_package_files)
  foreach(program kesta kesta-cli kesta-sim Bootloader)
    set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/make-manpage $<TARGET_FILE:${program}>
              ${CMAKE_CURRENT_LIST_DIR}/man/${program}.h2m ${KESTA_VERSION_TEXT}
              ${CMAKE_CURRENT_LIST_DIR}/changelog ${page}
      DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/make-manpage
              ${CMAKE_CURRENT_LIST_DIR}/man/${program}.h2m ${CMAKE_CURRENT_LIST_DIR}/changelog
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND kesta_package_files ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    VERBATIM)
  list(APPEND kesta_package_files ${changelog})
  install(FILES ${changelog} DESTINATION ${kesta_doc_dir})
  add_custom_target(package_files ALL DEPENDS ${kesta_package_files})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesta)
set(CPACK_PACKAGE_VERSION ${KESTA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Kesta")
set(CPACK_PACKAGE_CONTACT "Kesta maintainers <maintainers@kesta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration and diagnostics tool for RQ40A or RT-20 Series ultrasonic sensors")
# Below the summary line; CPack indents each line by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Finds the ultrasonic distance and level sensors on an RS-485 bus,
shows their live readings, edits and programs their EEPROM parameters,
plots their echo waveforms, calibrates their outputs and updates their
firmware. Includes kesta-cli for scripts and production lines, and
kesta-sim, a simulated sensor bus for trying the program without
hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package carries the programs only.
set(CPACK_STRIP_FILES ON)
# The Qt 6 runtime of Debian 12 the programs link (scripts/package --check checks that every
# library they need comes from one of these), the platform plugins the window loads at run time,
# and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libqt6serialport6, libqt6charts6, libqt6printsupport6, libqt6svg6, libqt6opengl6, libqt6openglwidgets6, libqt6network6, libopengl0, libglx0, qt6-qpa-plugins, libmosquitto1, libarchive13")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/conffiles)
include(CPack)
