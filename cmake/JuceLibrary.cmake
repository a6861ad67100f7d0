# The JUCE modules the updater uses, compiled once into one static library.
# The app library, the program, the tests and the benchmarks all link it, so
# the modules are never rebuilt per target.  JUCE's headers are SYSTEM
# includes for everyone else, which keeps their warnings out of our build.

add_library(veltrava_juce STATIC)

target_link_libraries(veltrava_juce
    PRIVATE
        juce::juce_core
        juce::juce_cryptography
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_devices
    PUBLIC
        juce::juce_recommended_config_flags)

# JUCE's recommended flags give a Debug build "-g -O0", after the sanitizer
# builds' -g1 (cmake/Sanitizers.cmake), which would then lose: the line tables
# come last again, so that the address sanitizer build (Debug) does not make
# full debug information for every file, JUCE's modules and every test.
# (SHELL: keeps CMake from dropping it as a repeat of the first -g1.)
if(VELTRAVA_SANITIZER)
    target_compile_options(juce_recommended_config_flags INTERFACE "$<$<CONFIG:Debug>:SHELL:-g1>")
endif()

if(WIN32)
    # Debian's JUCE uses the system's zlib, libpng and libjpeg; for Windows the
    # latter two are built by scripts/windows-deps.sh (CMakeLists.txt), zlib is
    # MinGW's. The shim folder comes first: its jpeglib.h fits the library's
    # header to MinGW's own definition of boolean.
    target_include_directories(veltrava_juce SYSTEM PRIVATE
        "${VELTRAVA_WINDOWS_DEPS_DIR}/include/shim" "${VELTRAVA_WINDOWS_DEPS_DIR}/include")
    target_link_libraries(veltrava_juce PUBLIC
        "${VELTRAVA_WINDOWS_DEPS_DIR}/lib/libpng.a" "${VELTRAVA_WINDOWS_DEPS_DIR}/lib/libjpeg.a" z)
else()
    target_link_libraries(veltrava_juce PUBLIC
        juce::pkgconfig_juce_graphics_LINUX_DEPS
        juce::pkgconfig_juce_audio_devices_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        rt dl pthread)
endif()

set(_veltrava_juce_modules
    juce_core juce_cryptography juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_audio_basics juce_audio_devices)

set(_veltrava_juce_defs
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # A debug build would print JUCE's version on standard error before main,
    # where nothing has yet set SIGPIPE aside: a run whose standard error is a
    # closed pipe would end there.
    $<$<CONFIG:Debug>:JUCE_DISABLE_JUCE_VERSION_PRINTING=1>
    JUCE_APPLICATION_NAME_STRING="${VELTRAVA_APPLICATION_NAME}"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
    $<$<PLATFORM_ID:Linux>:LINUX=1>
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>)

foreach(_module IN LISTS _veltrava_juce_modules)
    list(APPEND _veltrava_juce_defs JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()

target_compile_definitions(veltrava_juce PUBLIC ${_veltrava_juce_defs})
target_include_directories(veltrava_juce SYSTEM INTERFACE "${JUCE_MODULES_DIR}")

# JUCE's own sources are not ours to warn about.
target_compile_options(veltrava_juce PRIVATE -w)
