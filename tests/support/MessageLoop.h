#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace MessageLoop
{
    /** Runs the message loop (this must be the message thread) until pred is true
        or timeoutMs has passed; returns pred's last value. */
    inline bool runUntil (const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! pred())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return pred();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }

    /** Runs the message loop until every message posted before this call
        (change messages included) has been delivered. */
    inline bool flush (int timeoutMs = 10000)
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });
        return runUntil ([done] { return done->load(); }, timeoutMs);
    }
}
