// Sends an image shaped like the built-in one (495 messages: 9, 493 x 599, 9
// bytes) through the recording transport, at the normal and at the full-speed
// pace, and prints for each the time it took, the lower bound that the pauses
// impose, their ratio, and the CPU time the process used meanwhile.
//
//   upload_bench            both paces (the normal pace takes about 104 s)
//   upload_bench --fast     the full-speed pace only

#include "support/MemoryImage.h"
#include "support/RecordingTransport.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace
{
    double cpuSeconds()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec
             + ((double) u.ru_utime.tv_usec + (double) u.ru_stime.tv_usec) / 1e6;
    }

    bool runOnce (bool fullSpeed)
    {
        const auto bytes = MemoryImage::makeMessages (MemoryImage::builtInShape());
        MemoryImage image (bytes);
        image.setFullSpeed (fullSpeed ? 1 : 0);

        RecordingTransport transport;
        BasicSysexProtocolClass protocol (&transport, &image);

        double bound = 0.0;
        for (auto len : MemoryImage::builtInShape())
            bound += BasicSysexProtocolClass::pauseAfter ((unsigned long) len, fullSpeed);

        const double cpuBefore = cpuSeconds();
        const double t0 = juce::Time::getMillisecondCounterHiRes();

        protocol.Upload();

        // The message thread runs its loop as the application's would, so that
        // the worker's waits for the message-thread lock are real.
        while (protocol.isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const double elapsed = juce::Time::getMillisecondCounterHiRes() - t0;
        const double cpu = (cpuSeconds() - cpuBefore) * 1000.0;

        const bool whole = transport.concatenated() == bytes
                        && protocol.getProgressText() == "Update completed";

        std::printf ("%-10s measured %9.1f ms  lower bound %8.0f ms  ratio %.4f  cpu %7.1f ms (%.3f %% of one core)%s\n",
                     fullSpeed ? "full speed" : "normal",
                     elapsed, bound, elapsed / bound, cpu, 100.0 * cpu / elapsed,
                     whole ? "" : "  TRANSFER INCOMPLETE");
        std::fflush (stdout);
        return whole;
    }

    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;

    const bool fastOnly = argc > 1 && std::strcmp (argv[1], "--fast") == 0;

    bool ok = runOnce (true);

    if (! fastOnly)
        ok = runOnce (false) && ok;

    return ok ? 0 : 1;
}
