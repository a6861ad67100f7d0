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

    /** One transfer at one pace, started and watched from the message thread. */
    struct Run
    {
        explicit Run (bool fast)
            : fullSpeed (fast),
              bytes (MemoryImage::makeMessages (MemoryImage::builtInShape())),
              image (bytes),
              protocol (&transport, &image)
        {
            image.setFullSpeed (fullSpeed ? 1 : 0);

            for (auto len : MemoryImage::builtInShape())
                bound += BasicSysexProtocolClass::pauseAfter ((unsigned long) len, fullSpeed);
        }

        void start()
        {
            cpuBefore = cpuSeconds();
            t0 = juce::Time::getMillisecondCounterHiRes();
            protocol.Upload();
        }

        bool finished() const { return ! protocol.isThreadRunning(); }

        bool report()
        {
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

        const bool fullSpeed;
        std::vector<uint8_t> bytes;
        MemoryImage image;
        RecordingTransport transport;
        BasicSysexProtocolClass protocol;   // declared last: stopped and deleted first
        double bound = 0.0, t0 = 0.0, cpuBefore = 0.0;
    };

    /** Runs the paces one after the other inside JUCE's own blocking message
        loop, as the application does, then ends the loop. */
    struct Driver : juce::Timer
    {
        explicit Driver (std::vector<bool> paces) : todo (std::move (paces)) { next(); }

        void next()
        {
            if (current != nullptr)
                ok = current->report() && ok;

            current.reset();

            if (todo.empty())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            current = std::make_unique<Run> (todo.front());
            todo.erase (todo.begin());
            current->start();
            startTimer (50);
        }

        void timerCallback() override
        {
            if (current != nullptr && current->finished())
                next();
        }

        std::vector<bool> todo;
        std::unique_ptr<Run> current;
        bool ok = true;
    };

    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;

    const bool fastOnly = argc > 1 && std::strcmp (argv[1], "--fast") == 0;

    Driver driver (fastOnly ? std::vector<bool> { true } : std::vector<bool> { true, false });
    juce::MessageManager::getInstance()->runDispatchLoop();

    return driver.ok ? 0 : 1;
}
