# The updater's folders as libraries, and the one rule for platform code.
#
# Platform code lives in a folder's subfolders named after platforms. A file
# Name_<platform>.cpp there is one platform's part of the class Name (declared
# in the folder itself); for each such Name a system builds the file of the
# first platform in its list below that has one, so "generic" is the fallback
# of every system. Any other file of a platform folder is a class of that
# platform alone, built wherever the platform is on the list. The same table
# serves every folder.

if(WIN32)
    set(VELTRAVA_PLATFORMS windows generic)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(VELTRAVA_PLATFORMS linux posix generic)
else()
    # macOS and the other POSIX systems: JUCE's own MIDI devices and windows.
    set(VELTRAVA_PLATFORMS posix generic)
endif()

# The system's own platform: the tests of its classes are in tests/unit/<platform>.
list(GET VELTRAVA_PLATFORMS 0 VELTRAVA_PLATFORM)

# Parts that take the generic file even where the platform has its own. With
# VELTRAVA_GENERIC_MIDI, the device layer is JUCE's own outputs with no device
# watcher, as on a system without a back end of its own; the platform's
# classes are built all the same, for their tests.
set(VELTRAVA_GENERIC_PARTS "")
if(VELTRAVA_GENERIC_MIDI)
    list(APPEND VELTRAVA_GENERIC_PARTS JuceMidiDeviceLayer)
endif()

# veltrava_room(<folder> [LINKS <libraries below it>...] [EXCLUDE <file>...])
# The library veltrava_<folder>: the folder's sources and its platform parts.
# It sees the headers of its own folder and of the libraries it links, and no
# others: its include root holds only a link to the folder itself, so that an
# include of a folder above it fails to compile.
function(veltrava_room folder)
    cmake_parse_arguments(PARSE_ARGV 1 ROOM "" "" "LINKS;EXCLUDE")
    set(_dir "${PROJECT_SOURCE_DIR}/${folder}")

    file(GLOB _sources CONFIGURE_DEPENDS "${_dir}/*.cpp")
    foreach(_excluded IN LISTS ROOM_EXCLUDE)
        list(REMOVE_ITEM _sources "${_dir}/${_excluded}")
    endforeach()

    set(_parts_taken "")
    foreach(_platform IN LISTS VELTRAVA_PLATFORMS)
        file(GLOB _files CONFIGURE_DEPENDS "${_dir}/${_platform}/*.cpp")
        foreach(_file IN LISTS _files)
            get_filename_component(_name "${_file}" NAME_WE)
            if(_name MATCHES "^(.+)_${_platform}$")
                set(_part "${CMAKE_MATCH_1}")
                if(_part IN_LIST _parts_taken
                   OR (_part IN_LIST VELTRAVA_GENERIC_PARTS AND NOT _platform STREQUAL "generic"))
                    continue()
                endif()
                list(APPEND _parts_taken "${_part}")
            endif()
            list(APPEND _sources "${_file}")
        endforeach()
    endforeach()

    set(_root "${PROJECT_BINARY_DIR}/rooms/${folder}")
    file(MAKE_DIRECTORY "${_root}")
    file(CREATE_LINK "${_dir}" "${_root}/${folder}" SYMBOLIC)

    add_library(veltrava_${folder} STATIC ${_sources})
    target_include_directories(veltrava_${folder} PUBLIC "${_root}")
    # The few sources that include <windows.h> get it without the COM headers,
    # whose macro `interface` would break any code after them that names the
    # engine's transport member, and without its min and max macros.
    target_compile_definitions(veltrava_${folder} PRIVATE
        "$<$<PLATFORM_ID:Windows>:WIN32_LEAN_AND_MEAN;NOMINMAX>")
    target_link_libraries(veltrava_${folder}
        PUBLIC ${ROOM_LINKS} veltrava_juce
        PRIVATE juce::juce_recommended_warning_flags)
endfunction()
