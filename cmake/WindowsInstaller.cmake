# The Windows installer, made with NSIS (makensis) from the program that
# veltrava_windows_program set up. The default build makes it:
#
#   build/windows/Veltrava-Updater-<version>-win64-setup.exe
#
# It carries the stripped program, the licence and the program's icon
# (resources/windows/Veltrava.nsi.in says what it installs). The version is
# PROJECT_VERSION; the names are VELTRAVA_APPLICATION_NAME (the one JUCE knows
# a running copy by), PROJECT_NAME (the folder, the program's file and the
# uninstall entry) and the desktop entry's Name and Comment, which are what
# the Linux menus show.

find_program(VELTRAVA_MAKENSIS makensis REQUIRED)

# The names that Windows users see, from the desktop entry.
set(_veltrava_desktop "${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/veltrava-updater.desktop")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_veltrava_desktop}")
foreach(_key Name Comment)
    file(STRINGS "${_veltrava_desktop}" _line REGEX "^${_key}=" LIMIT_COUNT 1)
    string(REGEX REPLACE "^${_key}=" "" _value "${_line}")
    if(_value STREQUAL "")
        message(FATAL_ERROR "${_veltrava_desktop} has no ${_key}=")
    endif()
    set(_veltrava_desktop_${_key} "${_value}")
endforeach()
set(VELTRAVA_DISPLAY_NAME "${_veltrava_desktop_Name}")
set(VELTRAVA_DESCRIPTION "${_veltrava_desktop_Comment}")

# NSIS would read a quote or a dollar sign inside these as syntax.
foreach(_value "${VELTRAVA_DISPLAY_NAME}" "${VELTRAVA_DESCRIPTION}" "${VELTRAVA_APPLICATION_NAME}"
               "${VELTRAVA_PUBLISHER}" "${PROJECT_VERSION}")
    if(_value MATCHES "[\"$`]")
        message(FATAL_ERROR "The installer cannot carry the name '${_value}'")
    endif()
endforeach()

# The program's name and the installer's; the tests in tests/windows read them too.
set(VELTRAVA_PROGRAM_FILE_NAME "${PROJECT_NAME}.exe")
set(VELTRAVA_INSTALLER_FILE_NAME "${PROJECT_NAME}-Updater-${PROJECT_VERSION}-win64-setup.exe")
set(VELTRAVA_INSTALLER_FILE "${PROJECT_BINARY_DIR}/${VELTRAVA_INSTALLER_FILE_NAME}")
set(VELTRAVA_INSTALLER_DIR "${PROJECT_BINARY_DIR}/installer")
set(VELTRAVA_INSTALLER_PROGRAM "${VELTRAVA_INSTALLER_DIR}/${VELTRAVA_PROGRAM_FILE_NAME}")

# Windows wants four numbers; the missing ones are 0.
set(_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
list(APPEND _parts 0 0 0 0)
list(SUBLIST _parts 0 4 _parts)
list(TRANSFORM _parts REPLACE "^$" "0")
string(JOIN "." VELTRAVA_INSTALLER_VI_VERSION ${_parts})

# The rest waits until the whole top-level folder is read: the program's
# target and the folder of its generated icon exist then.
function(veltrava_windows_installer)
    if(NOT TARGET Veltrava)
        message(FATAL_ERROR "The installer needs the Veltrava program target")
    endif()

    set(VELTRAVA_INSTALLER_ICON "${VELTRAVA_GENERATED_DIR}/Veltrava.ico")
    set(VELTRAVA_INSTALLER_LICENSE "${VELTRAVA_INSTALLER_DIR}/LICENSE.txt")

    # The licence with Windows line ends, for the licence page and beside the program.
    configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${VELTRAVA_INSTALLER_LICENSE}" @ONLY NEWLINE_STYLE CRLF)
    set(_nsi "${VELTRAVA_INSTALLER_DIR}/Veltrava.nsi")
    configure_file("${PROJECT_SOURCE_DIR}/resources/windows/Veltrava.nsi.in" "${_nsi}" @ONLY)

    add_custom_command(
        OUTPUT "${VELTRAVA_INSTALLER_FILE}" "${VELTRAVA_INSTALLER_PROGRAM}"
        COMMAND "${CMAKE_STRIP}" --strip-unneeded -o "${VELTRAVA_INSTALLER_PROGRAM}" "$<TARGET_FILE:Veltrava>"
        COMMAND "${VELTRAVA_MAKENSIS}" -V2 -WX -NOCD "${_nsi}"
        DEPENDS Veltrava "${_nsi}" "${VELTRAVA_INSTALLER_LICENSE}"
        COMMENT "Making the installer ${VELTRAVA_INSTALLER_FILE_NAME}"
        VERBATIM)
    add_custom_target(veltrava_installer ALL DEPENDS "${VELTRAVA_INSTALLER_FILE}")
endfunction()

cmake_language(DEFER CALL veltrava_windows_installer)
