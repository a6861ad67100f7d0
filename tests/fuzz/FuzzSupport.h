#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// libFuzzer's entry points, which each target defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** A property of the code under test that every input must keep. A broken one
    ends the process with abort(), which libFuzzer reports as a crash and keeps
    the input for. */
#define FUZZ_CHECK(condition)                                                           \
    do                                                                                  \
    {                                                                                   \
        if (! (condition))                                                              \
            FuzzSupport::fail (#condition, __FILE__, __LINE__);                         \
    } while (false)

/** What every fuzz target shares: JUCE set up once, with the fuzzer's own thread
    (which calls LLVMFuzzerTestOneInput) as JUCE's message thread. */
namespace FuzzSupport
{
    [[noreturn]] inline void fail (const char* what, const char* file, int line)
    {
        std::fprintf (stderr, "\n*** property broken: %s (%s:%d)\n", what, file, line);
        std::abort();
    }

    inline juce::JUCEApplicationBase* noApplication() { return nullptr; }

    /** Makes the calling thread JUCE's message thread. Call once, from
        LLVMFuzzerInitialize. JUCE stays up until the process ends. */
    inline void initialiseJuce()
    {
        // No application object: JUCE's Linux windowing then does not ask a bare
        // X server about window-manager state (the loader's boxes need a display).
        juce::JUCEApplicationBase::createInstance = &noApplication;

        // Never shut down: at exit, JUCE's own statics (made later, while the
        // inputs ran) are destroyed before anything registered now, and its
        // shutdown would then free them a second time.
        static auto* const juce = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juce);
    }

    /** Delivers every message posted to the message queue before the call, so
        that nothing piles up from one input to the next. Message thread only. */
    inline void flushMessages()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });

        // Each call dispatches one pending message; the marker above is always
        // pending until it has run, so none of these calls sleeps.
        while (! done->load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
}
