#include "ui/ConsoleStreams.h"

#include <cstdio>

#if JUCE_WINDOWS
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
    void print (const juce::String& text, std::FILE* stream)
    {
       #if JUCE_WINDOWS
        // A windowed program has a stream of its own only when it was handed
        // one; otherwise it writes to the console it was started from.
        const auto handle = ::GetStdHandle (stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);

        if ((handle == nullptr || handle == INVALID_HANDLE_VALUE)
              && (::AttachConsole (ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED))
            std::freopen ("CONOUT$", "w", stream);
       #endif

        std::fputs (text.toRawUTF8(), stream);
        std::fflush (stream);
    }
}

void ConsoleStreams::printOut (const juce::String& text)
{
    print (text, stdout);
}

void ConsoleStreams::printError (const juce::String& text)
{
    print (text, stderr);
}
