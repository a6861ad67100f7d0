# Sanitizer builds apply to everything, JUCE included: the thread sanitizer
# needs every piece of code that touches shared state instrumented.
#
#   -DVELTRAVA_SANITIZER=address   address + undefined behaviour (and leaks)
#   -DVELTRAVA_SANITIZER=thread    data races and lock-order inversions
#
# A Debug build adds JUCE's own checks: its leak detector (which prints
# "*** Leaked objects detected" at exit) and its assertions (which print
# "JUCE Assertion failure in ..."); the test command fails on both.

if(VELTRAVA_SANITIZER STREQUAL "address")
    set(_veltrava_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(VELTRAVA_SANITIZER STREQUAL "thread")
    set(_veltrava_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELTRAVA_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VELTRAVA_SANITIZER must be empty, 'address' or 'thread'")
endif()

# Line tables are all that the sanitizers' reports need (-g1 comes after the
# build type's -g and wins); full debug information for JUCE's modules only
# makes these builds slower.
if(_veltrava_san_flags)
    add_compile_options(${_veltrava_san_flags} -g1)
    add_link_options(${_veltrava_san_flags})
endif()

if(VELTRAVA_SANITIZER STREQUAL "address")
    # JUCE opens libX11 with dlopen and closes it again when its windowing
    # shuts down. What libX11 keeps in its own static data for the life of the
    # process (its resource and locale caches) is then no longer reachable from
    # any mapped memory, and the leak checker, which runs after that, reports it
    # as leaked, from an unloaded module it cannot name. Linked in as well,
    # libX11 stays mapped until the process ends; every other leak is still
    # reported.
    add_link_options("LINKER:--push-state,--no-as-needed" -lX11 "LINKER:--pop-state")
endif()
