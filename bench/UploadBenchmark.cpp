// Sends an image shaped like the built-in one (495 messages: 9, 493 x 599, 9
// bytes) through a transport that only stamps each send, at the full-speed and at the normal
// pace, inside JUCE's own blocking message loop as the application runs. After
// each pace it runs the floor: a bare loop on a thread of its own that waits
// out the same pauses, computed as the engine computes them, with the engine's
// own sleep to a deadline, and sends nothing. For each run it prints:
//   - the time from the start to the end announced on the message thread, the
//     lower bound that the pauses impose, and their ratio;
//   - the CPU the run cost: the whole process's CPU time less what the idle
//     message loop costs over the same time (measured for 3 s first), and the
//     worker thread's own CPU time, each as a share of one core;
//   - the smallest real gap between two sends (the floor: two wakes) against
//     the pause it had to be (the monotonic high-resolution clock, read on
//     entry to Tx);
//   - how often the worker slept per message.
// Then, side by side, the engine's ratio and CPU against the floor's, so that
// one sees how far the engine is from what this machine's sleep allows. Each
// figure is judged against its target, the engine's against the floor's too
// (its ratio within 0.2 % of the floor's, its worker thread's CPU at most 1.2
// times the loop thread's); the exit status is 1 when one missed.
//
//   upload_bench            both paces (the normal pace takes about 2 x 104 s)
//   upload_bench --fast     the full-speed pace only

#include "support/MemoryImage.h"
#include "support/ProbeTiming.h"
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

    /** What one run measured, as a row of the table prints it. */
    struct Figures
    {
        double elapsed = 0.0, bound = 0.0;
        double cpu = 0.0, idle = 0.0, transferCpu = 0.0, cpuShare = 0.0, workerShare = 0.0;
        double worstGap = 0.0, worstPause = 0.0, worstMargin = 1e9;
        double sleepsPerMessage = 0.0;

        double ratio() const { return elapsed / bound; }
    };

    /** One run at one pace, started and ended on the message thread: the times
        and the process's CPU between the two. */
    struct Measured
    {
        Measured (bool fast, double idleCpuPerMs) : fullSpeed (fast), idleCost (idleCpuPerMs)
        {
            for (auto len : MemoryImage::builtInShape())
                bound += UploadTiming::pauseMilliseconds ((unsigned long) len, fullSpeed);
        }

        virtual ~Measured() = default;

        void start()
        {
            cpuBefore = processCpuMs();
            t0 = now();
            begin();
        }

        bool finished() const { return t1 != 0.0; }

        /** Prints this run's row and says whether it met its targets. */
        virtual bool report() = 0;

        const bool fullSpeed;
        const double idleCost;
        Figures figures;

    protected:
        virtual void begin() = 0;

        /** Message thread: the run has ended. */
        void end()
        {
            if (t1 == 0.0)
            {
                t1 = now();
                cpu = processCpuMs() - cpuBefore;
            }
        }

        /** The figures from the gaps between sends (hi-res ms), the worker's CPU
            and the sleeps it took. */
        void measure (const std::vector<double>& sendTimes, const std::vector<size_t>& lengths,
                      double workerCpuMs, int sleeps)
        {
            auto& f = figures;
            f.elapsed = t1 - t0;
            f.bound = bound;
            f.cpu = cpu;
            f.idle = idleCost * f.elapsed;
            f.transferCpu = std::max (0.0, cpu - f.idle);
            f.cpuShare = 100.0 * f.transferCpu / f.elapsed;
            f.workerShare = 100.0 * workerCpuMs / f.elapsed;
            f.sleepsPerMessage = sleeps / (double) sendTimes.size();

            // The smallest margin of a real gap over its pause, and that gap.
            for (size_t i = 0; i + 1 < sendTimes.size(); ++i)
            {
                const double pause = UploadTiming::pauseMilliseconds ((unsigned long) lengths[i], fullSpeed);
                const double gap = sendTimes[i + 1] - sendTimes[i];

                if (gap - pause < f.worstMargin)
                {
                    f.worstMargin = gap - pause;
                    f.worstGap = gap;
                    f.worstPause = pause;
                }
            }
        }

        void printRow (const char* run, const char* ratioTarget, const char* cpuTarget, const char* verdict) const
        {
            const auto& f = figures;
            std::printf ("%-10s | %-6s | %9.1f ms | %8.0f ms | %.4f %-10s | %6.1f - %5.1f = %5.1f ms: %.3f %% %-9s | %.3f %% | %11.3f >= %3.0f ms | %10.2f | %s\n",
                         fullSpeed ? "full speed" : "normal", run,
                         f.elapsed, f.bound, f.ratio(), ratioTarget,
                         f.cpu, f.idle, f.transferCpu, f.cpuShare, cpuTarget, f.workerShare,
                         f.worstGap, f.worstPause, f.sleepsPerMessage, verdict);
            std::fflush (stdout);
        }

        double bound = 0.0, t0 = 0.0, t1 = 0.0, cpuBefore = 0.0, cpu = 0.0;
    };

    /** A transport that costs the sender next to nothing, so that the worker's
        CPU is the engine's own: each Tx stamps the time, notes where the message
        lies in the image and reads the worker's CPU, into room reserved before
        the start (the recording transport would copy every message). Written
        on the worker, read on the message thread once the transfer has ended. */
    class StampingTransport : public InterfaceBaseClass
    {
    public:
        explicit StampingTransport (size_t messages)
        {
            sends.reserve (messages);
        }

        struct Send { double hiResMs; const void* data; unsigned long length; };

        int Tx (const void* data, unsigned long length) override
        {
            if (sends.size() < sends.capacity())
                sends.push_back ({ now(), data, length });

            workerCpu = threadCpuMs();
            return txSent;
        }

        /** Each message once, in order, from the image's first byte to its last. */
        bool sentWhole (const uint8_t* image, uint64_t size) const
        {
            const auto* expected = image;

            for (const auto& s : sends)
            {
                if (s.data != expected)
                    return false;

                expected += s.length;
            }

            return expected == image + size;
        }

        unsigned long Rx (void*, unsigned long) override   { return 0; }
        bool IsConnected() override                         { return true; }
        int getHeight() override                            { return 0; }
        void setOutputDevice (int) override                 {}
        void selectOutput (const juce::MidiDeviceInfo&) override {}
        void setInputDevice (int) override                  {}

        std::vector<Send> sends;
        std::atomic<double> workerCpu { 0.0 };
    };

    /** The engine: one transfer through a transport that only stamps the sends. */
    struct EngineRun : Measured, juce::ChangeListener
    {
        EngineRun (bool fast, double idleCpuPerMs)
            : Measured (fast, idleCpuPerMs),
              bytes (MemoryImage::makeMessages (MemoryImage::builtInShape())),
              image (bytes),
              transport (MemoryImage::builtInShape().size()),
              protocol (&transport, &image, &timing)
        {
            image.setFullSpeed (fullSpeed ? 1 : 0);
            protocol.addChangeListener (this);
        }

        ~EngineRun() override { protocol.removeChangeListener (this); }

        void begin() override { protocol.Upload(); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (! protocol.isTransferRunning())
                end();
        }

        bool report() override
        {
            const bool whole = transport.sentWhole (image.getCodePtr(), image.getSize())
                            && protocol.getProgressText() == "Update completed";

            std::vector<double> sendTimes;
            std::vector<size_t> lengths;

            for (const auto& send : transport.sends)
            {
                sendTimes.push_back (send.hiResMs);
                lengths.push_back (send.length);
            }

            measure (sendTimes, lengths, transport.workerCpu.load(), timing.sleeps.load());

            const auto& f = figures;
            const double ratioTarget = fullSpeed ? 1.01 : 1.002;
            const bool ok = whole && f.ratio() <= ratioTarget && f.cpuShare <= 0.2 && f.worstMargin >= 0.0;

            printRow ("engine", fullSpeed ? "(<= 1.01)" : "(<= 1.002)", "(<= 0.2)",
                      ! whole ? "TRANSFER INCOMPLETE" : ok ? "ok" : "MISSED");
            return ok;
        }

        std::vector<uint8_t> bytes;
        MemoryImage image;
        StampingTransport transport;
        ProbeTiming timing;                 // the engine's own pauses; sleeps counted
        BasicSysexProtocolClass protocol;   // declared last: stopped and deleted first
    };

    /** The floor: the engine's pauses, each from the start of its message to
        its deadline, waited out as the engine's worker waits (its timer slack,
        its sleep to a deadline) on a thread of its own; nothing is sent. */
    struct BareRun : Measured, juce::Thread
    {
        BareRun (bool fast, double idleCpuPerMs)
            : Measured (fast, idleCpuPerMs),
              juce::Thread ("Bare pause loop"),
              lengths (MemoryImage::builtInShape()),
              sendTimes (lengths.size(), 0.0)
        {
        }

        ~BareRun() override { stopThread (2000); }

        void begin() override { startThread(); }

        void run() override
        {
            UploadTiming::prepareWorkerThread();     // as the engine's worker does

            auto& timing = UploadTiming::standard();
            UploadTiming::Wake wake;

            for (size_t i = 0; i < lengths.size() && ! threadShouldExit(); ++i)
            {
                const auto deadline = timing.now() + timing.pauseAfter ((unsigned long) lengths[i], fullSpeed);
                sendTimes[i] = now();
                workerCpu = threadCpuMs();

                while (timing.now() < deadline)
                {
                    ++sleeps;
                    timing.sleepUntil (deadline, wake);
                }
            }

            // Ended on the message thread, as the engine's end is.
            juce::MessageManager::callAsync ([this] { end(); });
        }

        bool report() override
        {
            measure (sendTimes, lengths, workerCpu.load(), sleeps.load());
            printRow ("floor", "", "", "");
            return true;
        }

        const std::vector<size_t> lengths;
        std::vector<double> sendTimes;      // written by the loop's thread before it ends
        std::atomic<double> workerCpu { 0.0 };
        std::atomic<int> sleeps { 0 };
    };

    /** The engine's figures against the floor's, for one pace. The CPU judged
        is the worker thread's own against the loop thread's: the process's,
        less an idle cost measured once, moves with the machine's load by more
        than the whole of either. */
    bool compare (const Figures& engine, const Figures& floor, bool fullSpeed)
    {
        const double ratioExcess = 100.0 * (engine.ratio() / floor.ratio() - 1.0);
        const double workerFactor = floor.workerShare > 0.0 ? engine.workerShare / floor.workerShare : 1e9;
        const bool ok = ratioExcess <= 0.2 && workerFactor <= 1.2;

        char processFactor[32] = "n/a";

        if (floor.transferCpu > 0.0)
            std::snprintf (processFactor, sizeof (processFactor), "%.2f x", engine.transferCpu / floor.transferCpu);

        std::printf ("%-10s | engine / floor: ratio %.4f / %.4f = %+.3f %% (<= +0.2 %%) | worker %.3f / %.3f %% = %.2f x (<= 1.2) | transfer %.1f / %.1f ms = %s | %s\n",
                     fullSpeed ? "full speed" : "normal",
                     engine.ratio(), floor.ratio(), ratioExcess,
                     engine.workerShare, floor.workerShare, workerFactor,
                     engine.transferCpu, floor.transferCpu, processFactor,
                     ok ? "ok" : "MISSED");
        std::fflush (stdout);
        return ok;
    }

    /** Measures the idle loop, then runs each pace, the engine and then the
        floor, one after the other, then ends the loop. */
    struct Driver : juce::Timer
    {
        explicit Driver (std::vector<bool> paces)
        {
            for (const bool fast : paces)
            {
                todo.push_back ({ fast, false });
                todo.push_back ({ fast, true });
            }

            // The idle loop is measured with this timer ticking as it does
            // during the runs, so that its own cost is not charged to them.
            idleStart = now();
            idleCpuStart = processCpuMs();
            startTimer (tick);
        }

        void next()
        {
            if (current != nullptr)
            {
                ok = current->report() && ok;

                if (dynamic_cast<BareRun*> (current.get()) != nullptr)
                    ok = compare (engineFigures, current->figures, current->fullSpeed) && ok;
                else
                    engineFigures = current->figures;
            }

            current.reset();

            if (todo.empty())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            const auto [fast, bare] = todo.front();
            todo.erase (todo.begin());

            if (bare)
                current = std::make_unique<BareRun> (fast, idleCpuPerMs);
            else
                current = std::make_unique<EngineRun> (fast, idleCpuPerMs);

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
                std::printf ("%-10s | %-6s | %-12s | %-11s | %-17s | %-44s | %-7s | %-21s | %-10s |\n",
                             "pace", "run", "measured", "lower bound", "ratio", "cpu: process - idle = transfer",
                             "worker", "smallest gap >= pause", "sleeps/msg");
                next();
            }
            else if (current != nullptr && current->finished())
            {
                next();
            }
        }

        static constexpr int tick = 100;   // ms; the end of a run is taken on the message thread
        std::vector<std::pair<bool, bool>> todo;     // (full speed, floor)
        std::unique_ptr<Measured> current;
        Figures engineFigures;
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
