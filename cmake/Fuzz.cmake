# libFuzzer targets, in a build of their own (clang only), the "fuzz" preset
# of CMakePresets.json:
#
#   cmake --preset fuzz
#   cmake --build --preset fuzz          # the fuzzers target
#   tests/fuzz/run.sh build/fuzz 60
#
# Everything, JUCE included, is built with the fuzzer's coverage and the
# address and undefined-behaviour sanitizers; only the fuzz targets link
# libFuzzer's main. The targets are listed in tests/fuzz/FuzzTargets.cmake.

option(VELTRAVA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VELTRAVA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELTRAVA_FUZZ needs clang, in a build folder of its own: cmake --preset fuzz")
    endif()

    if(NOT VELTRAVA_SANITIZER STREQUAL "")
        message(FATAL_ERROR "VELTRAVA_FUZZ brings its own sanitizers: leave VELTRAVA_SANITIZER empty")
    endif()

    # Line tables only (after the build type's -g, so they win): enough for the
    # sanitizers' reports, and far quicker to build than full debug information.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -gline-tables-only
                        "-fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/coverage-ignore.txt")
    add_link_options(-fsanitize=address,undefined)

    # As in the address sanitizer build (cmake/Sanitizers.cmake): libX11 stays
    # mapped, so that what it keeps for the life of the process is not taken
    # for a leak once JUCE has closed it.
    add_link_options("LINKER:--push-state,--no-as-needed" -lX11 "LINKER:--pop-state")

    # The targets need veltrava_core, which is defined further down.
    cmake_language(DEFER CALL include "${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzTargets.cmake")
endif()
