# Byte arrays that the updater compiles in, generated at build time by
# tools/GenerateResources.cpp (a host tool that uses only the standard library):
#
#   TamselDelayFirmwareCode.inc   the built-in firmware image, as C++ source
#   TamselDelayFirmware.syx       the same image as a plain binary file
#   IconData.inc                  the PNG icons of resources/icons/ (drawn by
#                                 scripts/make-icons.sh and committed)
#
# They land in ${VELTRAVA_GENERATED_DIR}, and go to the libraries that include
# them: the image to veltrava_firmware, the icons to veltrava_resources. The
# arrays are string literals, which the compiler reads far faster than brace
# lists.

if(CMAKE_CROSSCOMPILING)
    # The tool runs here, so it is built with this machine's own compiler.
    find_program(VELTRAVA_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(_veltrava_generator "${PROJECT_BINARY_DIR}/host/generate_resources")
    add_custom_command(
        OUTPUT "${_veltrava_generator}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/host"
        COMMAND "${VELTRAVA_HOST_CXX}" -std=c++17 -O2 -o "${_veltrava_generator}"
                "${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateResources.cpp"
        DEPENDS tools/GenerateResources.cpp
        COMMENT "Building the resource generator for this machine"
        VERBATIM)
else()
    add_executable(generate_resources tools/GenerateResources.cpp)
    target_link_libraries(generate_resources PRIVATE juce::juce_recommended_warning_flags)
    set(_veltrava_generator generate_resources)
endif()

set(VELTRAVA_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${VELTRAVA_GENERATED_DIR}")

# The built-in image as a binary file, for tests that compare what a device
# received with it.
set(VELTRAVA_BUILTIN_IMAGE_FILE "${VELTRAVA_GENERATED_DIR}/TamselDelayFirmware.syx")

add_custom_command(
    OUTPUT "${VELTRAVA_GENERATED_DIR}/TamselDelayFirmwareCode.inc" "${VELTRAVA_BUILTIN_IMAGE_FILE}"
    COMMAND "${_veltrava_generator}" firmware
            "${VELTRAVA_GENERATED_DIR}/TamselDelayFirmwareCode.inc" "${VELTRAVA_BUILTIN_IMAGE_FILE}"
    DEPENDS "${_veltrava_generator}"
    COMMENT "Generating the built-in firmware image"
    VERBATIM)

set(_veltrava_icon_args)
set(_veltrava_icon_files)
foreach(_icon IN ITEMS roundLargePng=kv_icon_round_large roundSmallPng=kv_icon_round_small
                       squareLargePng=kv_icon_square_large squareSmallPng=kv_icon_square_small)
    string(REPLACE "=" ";" _icon "${_icon}")
    list(GET _icon 0 _identifier)
    list(GET _icon 1 _file)
    set(_file "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/${_file}.png")
    list(APPEND _veltrava_icon_args "${_identifier}=${_file}")
    list(APPEND _veltrava_icon_files "${_file}")
endforeach()

add_custom_command(
    OUTPUT "${VELTRAVA_GENERATED_DIR}/IconData.inc"
    COMMAND "${_veltrava_generator}" embed "${VELTRAVA_GENERATED_DIR}/IconData.inc" ${_veltrava_icon_args}
    DEPENDS "${_veltrava_generator}" ${_veltrava_icon_files}
    COMMENT "Embedding the icons"
    VERBATIM)

# One target runs every generating command. A command whose output two
# targets use (as the host tool is used by both files) is copied into each of
# them, and the copies run at once: one writes the tool while the other runs it.
add_custom_target(veltrava_generated
    DEPENDS "${VELTRAVA_GENERATED_DIR}/TamselDelayFirmwareCode.inc" "${VELTRAVA_BUILTIN_IMAGE_FILE}"
            "${VELTRAVA_GENERATED_DIR}/IconData.inc")
add_dependencies(veltrava_firmware veltrava_generated)
add_dependencies(veltrava_resources veltrava_generated)
target_include_directories(veltrava_firmware PRIVATE "${VELTRAVA_GENERATED_DIR}")
target_include_directories(veltrava_resources PRIVATE "${VELTRAVA_GENERATED_DIR}")
