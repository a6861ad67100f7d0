# The 64-bit Windows build, cross-compiled here with MinGW-w64 (the "windows"
# preset of CMakePresets.json) and run under Wine:
#
#   - libpng, libjpeg-turbo and GoogleTest, built once into the build tree by
#     scripts/windows-deps.sh while configuring;
#   - everything linked statically: the program needs only Windows' own DLLs;
#   - Windows programs that the build or the tests run (test discovery, the
#     tests) go through scripts/wine-run.sh, with a Wine prefix of the build
#     tree's own.

if(NOT CMAKE_CROSSCOMPILING OR NOT MINGW)
    message(FATAL_ERROR "The Windows build is a MinGW-w64 cross build: cmake --preset windows")
endif()

set(VELTRAVA_WINDOWS_DEPS_DIR "${PROJECT_BINARY_DIR}/deps")
execute_process(
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-deps.sh"
            "${VELTRAVA_WINDOWS_DEPS_DIR}" "${CMAKE_TOOLCHAIN_FILE}"
    RESULT_VARIABLE _veltrava_deps_result)
if(_veltrava_deps_result)
    message(FATAL_ERROR "Building the Windows dependencies failed (scripts/windows-deps.sh)")
endif()
set(GTest_DIR "${VELTRAVA_WINDOWS_DEPS_DIR}/lib/cmake/GTest" CACHE PATH "GoogleTest, built for Windows" FORCE)

add_link_options(-static -static-libgcc -static-libstdc++)

set(VELTRAVA_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine-prefix")
# With the tests' holder of Wine's desktop (tests/windows/WineDesktop.c).
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh;--desktop;${PROJECT_BINARY_DIR}/WineDesktop.exe;${VELTRAVA_WINE_PREFIX}")

# The program's icon (made from the round icon) and version, in its resources.
function(veltrava_windows_program target)
    find_program(VELTRAVA_CONVERT convert REQUIRED)
    set(_ico "${VELTRAVA_GENERATED_DIR}/Veltrava.ico")
    add_custom_command(
        OUTPUT "${_ico}"
        COMMAND "${VELTRAVA_CONVERT}" "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/kv_icon_round_large.png"
                -define icon:auto-resize=256,64,48,32,16 "${_ico}"
        DEPENDS resources/icons/kv_icon_round_large.png
        COMMENT "Making the Windows icon"
        VERBATIM)

    set(VELTRAVA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
    set(VELTRAVA_RC_ICON "${_ico}")
    set(_rc "${VELTRAVA_GENERATED_DIR}/Veltrava.rc")
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/resources/windows/Veltrava.rc.in" "${_rc}" @ONLY)
    set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${_ico}")

    target_sources(${target} PRIVATE "${_rc}")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()

# The installer (NSIS), made by the default build.
include("${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake")
