#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// Gives a host thread exclusive access to what the message thread owns (the hosted instance,
// the engine, the editor): on the message thread it does nothing, elsewhere it holds the
// message manager's lock for its lifetime.
class MessageThreadAccess
{
public:
    MessageThreadAccess()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && ! juce::MessageManager::existsAndIsCurrentThread())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadAccess)
};
