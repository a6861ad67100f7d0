// Sends an image shaped like the built-in one (495 messages: 9, 493 x 599, 9
// bytes) through the recording transport, at the full-speed and at the normal
// pace, inside JUCE's own blocking message loop as the application runs, and
// prints for each pace:
//   - the time from the start to the end the worker announces, the lower bound
//     that the pauses impose, and their ratio;
//   - the CPU the transfer cost: the whole process's CPU time less what the
//     idle message loop costs over the same time (measured for 3 s first), and
//     the worker thread's own CPU time, each as a share of one core;
//   - the smallest real gap between two sends against the pause it had to be
//     (the monotonic high-resolution clock, read on entry to Tx);
//   - how often the worker slept per message.
// Each figure is judged against its target; the exit status is 1 when one missed.
//
//   upload_bench            both paces (the normal pace takes about 104 s)
//   upload_bench --fast     the full-speed pace only

#include "support/MemoryImage.h"
#include "support/ProbeTiming.h"
#include "support/RecordingTransport.h"
#include "transfer/BasicSysexProtocolClass.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
    double processCpuMs()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return ((double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec) * 1000.0
             + ((double) u.ru_utime.tv_usec + (double) u.ru_stime.tv_usec) / 1000.0;
    }

    double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1e6;
    }

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    /** One transfer at one pace, started and watched from the message thread. */
    struct Run : juce::ChangeListener
    {
        Run (bool fast, double idleCpuPerMs)
            : fullSpeed (fast),
              idleCost (idleCpuPerMs),
              bytes (MemoryImage::makeMessages (MemoryImage::builtInShape())),
              image (bytes),
              protocol (&transport, &image, &timing)
        {
            image.setFullSpeed (fullSpeed ? 1 : 0);

            for (auto len : MemoryImage::builtInShape())
                bound += UploadTiming::pauseMilliseconds ((unsigned long) len, fullSpeed);

            // On the worker: its own CPU time so far, at each send.
            transport.setOnTx ([this] (size_t) { workerCpu = threadCpuMs(); });
            protocol.addChangeListener (this);
        }

        ~Run() override { protocol.removeChangeListener (this); }

        void start()
        {
            cpuBefore = processCpuMs();
            t0 = now();
            protocol.Upload();
        }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (t1 == 0.0 && ! protocol.isTransferRunning())
            {
                t1 = now();
                cpu = processCpuMs() - cpuBefore;
            }
        }

        bool finished() const { return t1 != 0.0; }

        bool report()
        {
            const double elapsed = t1 - t0;
            const bool whole = transport.concatenated() == bytes
                            && protocol.getProgressText() == "Update completed";

            // The smallest margin of a real gap over its pause, and that gap.
            const auto recs = transport.getRecords();
            double worstMargin = 1e9, worstGap = 0.0, worstPause = 0.0;

            for (size_t i = 0; i + 1 < recs.size(); ++i)
            {
                const double pause = UploadTiming::pauseMilliseconds ((unsigned long) recs[i].bytes.size(), fullSpeed);
                const double gap = recs[i + 1].hiResMs - recs[i].hiResMs;

                if (gap - pause < worstMargin)
                {
                    worstMargin = gap - pause;
                    worstGap = gap;
                    worstPause = pause;
                }
            }

            const double ratio = elapsed / bound;
            const double transferCpu = std::max (0.0, cpu - idleCost * elapsed);
            const double cpuShare = 100.0 * transferCpu / elapsed;
            const double workerShare = 100.0 * workerCpu.load() / elapsed;
            const double ratioTarget = fullSpeed ? 1.01 : 1.002;
            const bool ok = whole && ratio <= ratioTarget && cpuShare <= 0.2 && worstMargin >= 0.0;

            std::printf ("%-10s | %9.1f ms | %8.0f ms | %.4f (<= %.3f) | %6.1f - %5.1f = %5.1f ms: %.3f %% (<= 0.2 %%) | %.3f %% | %8.3f >= %3.0f ms | %4.2f | %s\n",
                         fullSpeed ? "full speed" : "normal",
                         elapsed, bound, ratio, ratioTarget,
                         cpu, idleCost * elapsed, transferCpu, cpuShare, workerShare,
                         worstGap, worstPause, timing.sleeps.load() / (double) recs.size(),
                         ! whole ? "TRANSFER INCOMPLETE" : ok ? "ok" : "MISSED");
            std::fflush (stdout);
            return ok;
        }

        const bool fullSpeed;
        const double idleCost;
        std::vector<uint8_t> bytes;
        MemoryImage image;
        RecordingTransport transport;
        ProbeTiming timing;                 // the engine's own pauses; sleeps counted
        BasicSysexProtocolClass protocol;   // declared last: stopped and deleted first
        std::atomic<double> workerCpu { 0.0 };
        double bound = 0.0, t0 = 0.0, t1 = 0.0, cpuBefore = 0.0, cpu = 0.0;
    };

    /** Measures the idle loop, then runs the paces one after the other, then
        ends the loop. */
    struct Driver : juce::Timer
    {
        explicit Driver (std::vector<bool> paces) : todo (std::move (paces))
        {
            // The idle loop is measured with this timer ticking as it does
            // during the runs, so that its own cost is not charged to them.
            idleStart = now();
            idleCpuStart = processCpuMs();
            startTimer (tick);
        }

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

            current = std::make_unique<Run> (todo.front(), idleCpuPerMs);
            todo.erase (todo.begin());
            current->start();
        }

        void timerCallback() override
        {
            if (idleCpuPerMs < 0.0)
            {
                if (now() - idleStart < 3000.0)
                    return;

                idleCpuPerMs = (processCpuMs() - idleCpuStart) / (now() - idleStart);
                std::printf ("idle message loop: %.3f ms of CPU per second\n", idleCpuPerMs * 1000.0);
                std::printf ("pace       |  measured    | lower bound | ratio            | cpu: process - idle = transfer           | worker  | smallest gap >= pause | sleeps/msg |\n");
                next();
            }
            else if (current != nullptr && current->finished())
            {
                next();
            }
        }

        static constexpr int tick = 100;   // ms; the end of a run is taken by its listener
        std::vector<bool> todo;
        std::unique_ptr<Run> current;
        double idleStart = 0.0, idleCpuStart = 0.0, idleCpuPerMs = -1.0;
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
