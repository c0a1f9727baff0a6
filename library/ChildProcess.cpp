#include "library/ChildProcess.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int pollIntervalMs = 20;
}

juce::String ScannerChildProcess::readAllProcessOutput (int timeLimitMs)
{
    if (! hasOutputPipe())
        return {};

    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const bool limited = timeLimitMs >= 0;
    const auto deadline = now() + juce::jmax (0, timeLimitMs);
    const auto waitUntil = [&now] (double until) { return juce::jlimit (0, pollIntervalMs, (int) std::ceil (until - now())); };

    // Grows by doubling up to one byte past the bound; the spare bytes end the text.
    constexpr size_t spare = 4;
    size_t capacity = 65536, used = 0;
    juce::HeapBlock<char> data (capacity + spare);

    bool ending = false;   // the child has ended or been killed
    bool complete = false; // the output has reached its end
    double endBy = 0.0;

    for (;;)
    {
        // Every pass looks at the time and at the child, however steadily the output comes.
        if (! ending)
        {
            if (limited && now() >= deadline)
                kill (KillReason::timeLimit);

            if (wasKilled() || hasExited())
            {
                // A helper the child left behind in its group goes too; a writer outside the
                // group can keep the pipe open only until endBy.
                killGroup();
                ending = true;
                endBy = now() + outputEndGraceMs;
            }
        }
        else if (now() >= endBy)
        {
            break; // cut off
        }

        if (used == capacity)
        {
            capacity = juce::jmin (capacity * 2, maxScannerOutputBytes + 1);
            data.realloc (capacity + spare);
        }

        size_t got = 0;
        const auto step = readOutput (data + used, capacity - used, got,
                                      ending ? waitUntil (endBy) : (limited ? waitUntil (deadline) : pollIntervalMs), ending);

        if (step == OutputStep::nothing)
            continue;

        if (step == OutputStep::closed)
        {
            complete = true; // everyone holding the pipe has closed it
            break;
        }

        used += got;

        if (used > maxScannerOutputBytes)
        {
            kill (KillReason::other);
            break; // too long
        }
    }

    if (complete && ! ending)
    {
        // The child closed its output and may still run: wait for it (whoever watches it kills
        // it when it hangs), or within the time limit.
        if (! limited)
        {
            waitForExit (-1);
        }
        else
        {
            while (! hasExited())
            {
                if (now() >= deadline)
                    kill (KillReason::timeLimit);

                waitForExit (2);
            }
        }
    }

    endGroupAndReap();
    closeOutputPipe();

    if (! complete)
        return {};

    // The framework's UTF-8 decoding trusts a lead byte's length: zero padding keeps a sequence
    // cut off at the end from reading past the output.
    std::memset (data + used, 0, spare);
    return juce::String::fromUTF8 (data.get(), (int) used);
}
