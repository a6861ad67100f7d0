# Sanitizer builds apply to everything, JUCE included: the thread sanitizer
# needs every piece of code that touches shared state instrumented.

if(VELTRAVA_SANITIZER STREQUAL "address")
    set(_veltrava_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(VELTRAVA_SANITIZER STREQUAL "thread")
    set(_veltrava_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELTRAVA_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VELTRAVA_SANITIZER must be empty, 'address' or 'thread'")
endif()

if(_veltrava_san_flags)
    add_compile_options(${_veltrava_san_flags} -g)
    add_link_options(${_veltrava_san_flags})
endif()
