# Installation into the standard places, and a Debian package made by CPack:
#
#   cmake --install build/release --prefix /usr/local
#   (cd build/release && cpack -G DEB)
#
# The program installs as veltrava-updater, with a freedesktop entry and the
# round icon in the hicolor theme at its two sizes, its AppStream metadata,
# and its completions for bash, zsh and fish.

include(GNUInstallDirs)

set(VELTRAVA_PACKAGE_NAME veltrava-updater)
# The AppStream component's id (reverse DNS, from the project's domain
# veltrava.invalid), which names its metadata file and its desktop entry.
set(VELTRAVA_APP_ID invalid.veltrava.updater)

# Installed under a lower-case name; stripped when the install asks for it
# (cmake --install --strip, and CPack with CPACK_STRIP_FILES).
install(PROGRAMS $<TARGET_FILE:Veltrava>
        DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME ${VELTRAVA_PACKAGE_NAME})
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${VELTRAVA_PACKAGE_NAME}\")
    endif()")

install(FILES resources/desktop/veltrava-updater.desktop
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        RENAME ${VELTRAVA_APP_ID}.desktop)
install(FILES resources/desktop/veltrava-updater.metainfo.xml
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        RENAME ${VELTRAVA_APP_ID}.metainfo.xml)

install(FILES resources/icons/kv_icon_round_large.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps"
        RENAME veltrava-updater.png)
install(FILES resources/icons/kv_icon_round_small.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps"
        RENAME veltrava-updater.png)

# Where bash-completion looks for a command's completion, by the command's name,
# the first time its arguments are completed.
install(FILES resources/desktop/veltrava-updater.bash-completion
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME ${VELTRAVA_PACKAGE_NAME})
# zsh's: a folder on Debian's zsh fpath, where compinit finds it by its
# #compdef line; fish's: the folder fish loads it from by the command's name.
install(FILES resources/desktop/veltrava-updater.zsh-completion
        DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions"
        RENAME _${VELTRAVA_PACKAGE_NAME})
install(FILES resources/desktop/veltrava-updater.fish
        DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d"
        RENAME ${VELTRAVA_PACKAGE_NAME}.fish)

# Debian wants the licence and the change log beside the program's documentation.
set(_veltrava_docdir "${CMAKE_INSTALL_DATADIR}/doc/${VELTRAVA_PACKAGE_NAME}")
install(FILES resources/desktop/copyright DESTINATION "${_veltrava_docdir}")

# The manual page names the project's version.
set(_veltrava_manpage "${PROJECT_BINARY_DIR}/packaging/${VELTRAVA_PACKAGE_NAME}.1")
configure_file(resources/desktop/${VELTRAVA_PACKAGE_NAME}.1.in "${_veltrava_manpage}" @ONLY)

# The change log and the manual page go compressed, as Debian has them.
set(_veltrava_changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz")
set(_veltrava_manpage_gz "${PROJECT_BINARY_DIR}/packaging/${VELTRAVA_PACKAGE_NAME}.1.gz")
add_custom_command(
    OUTPUT "${_veltrava_changelog_gz}" "${_veltrava_manpage_gz}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND gzip -9 -n -c "${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/changelog" > "${_veltrava_changelog_gz}"
    COMMAND gzip -9 -n -c "${_veltrava_manpage}" > "${_veltrava_manpage_gz}"
    DEPENDS resources/desktop/changelog "${_veltrava_manpage}"
    VERBATIM)
add_custom_target(veltrava_packaging_files ALL DEPENDS "${_veltrava_changelog_gz}" "${_veltrava_manpage_gz}")
install(FILES "${_veltrava_changelog_gz}" DESTINATION "${_veltrava_docdir}")
install(FILES "${_veltrava_manpage_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_PACKAGE_NAME "${VELTRAVA_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VELTRAVA_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${VELTRAVA_PUBLISHER} <updater@veltrava.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for the Veltrava delay pedal")
set(CPACK_PACKAGE_DESCRIPTION
"Installs new firmware on the Veltrava delay pedal. Started in its update
mode, the pedal shows up as a USB MIDI device; the updater sends it the
firmware image as MIDI System Exclusive messages, paced one at a time, and
shows the progress. It can also run unattended from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)

include(CPack)
