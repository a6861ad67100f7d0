# The libFuzzer targets, included by cmake/Fuzz.cmake at the end of the
# top-level directory. Each has its seed corpus in corpus/<name without the
# fuzz_ prefix>; tests/fuzz/run.sh runs them.

set(_veltrava_fuzz_dir "${CMAKE_CURRENT_LIST_DIR}")

function(veltrava_add_fuzzer name)
    list(TRANSFORM ARGN PREPEND "${_veltrava_fuzz_dir}/")
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE "${_veltrava_fuzz_dir}/.." "${_veltrava_fuzz_dir}")
    target_link_libraries(${name} PRIVATE veltrava_core juce::juce_recommended_warning_flags)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# The image check and the upload engine, through the recording transport.
veltrava_add_fuzzer(fuzz_upload UploadFuzzer.cpp ../support/RecordingTransport.cpp)

# The command-line parsing.
veltrava_add_fuzzer(fuzz_command_line CommandLineFuzzer.cpp)

# The image file loader (shows message boxes: needs a display).
veltrava_add_fuzzer(fuzz_file_loader FileLoaderFuzzer.cpp)

# One thing in the updater's own code that clang (unlike gcc) warns about and
# that is there on purpose: the built-in image and the icons compiled in as
# long string literals (far faster to compile than lists of numbers).
# (Linked, so that it comes after JUCE's recommended warning flags.)
add_library(veltrava_fuzz_known_warnings INTERFACE)
target_compile_options(veltrava_fuzz_known_warnings INTERFACE -Wno-overlength-strings)
target_link_libraries(veltrava_firmware PRIVATE veltrava_fuzz_known_warnings)
target_link_libraries(veltrava_resources PRIVATE veltrava_fuzz_known_warnings)

add_custom_target(fuzzers DEPENDS fuzz_upload fuzz_command_line fuzz_file_loader)
