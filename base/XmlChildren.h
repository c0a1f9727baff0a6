#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vellmox
{
// Adds children to an element in linear time. The framework's createNewChildElement and
// addChildElement walk the whole list of earlier children on each call; this collects the new
// children and links them at the end in document order, each with an O(1) prepend from the
// back. The element must have no children of its own when the appender is made; children
// not yet linked when it goes away are linked then.
class XmlChildAppender
{
public:
    explicit XmlChildAppender (juce::XmlElement& parentToFill)
        : parent (parentToFill)
    {
        jassert (parent.getFirstChildElement() == nullptr);
    }

    ~XmlChildAppender() { finish(); }

    XmlChildAppender (const XmlChildAppender&) = delete;
    XmlChildAppender& operator= (const XmlChildAppender&) = delete;

    void reserve (size_t count) { pending.reserve (count); }

    juce::XmlElement* add (std::unique_ptr<juce::XmlElement> child)
    {
        pending.push_back (std::move (child));
        return pending.back().get();
    }

    juce::XmlElement* addNew (const juce::String& tagName)
    {
        return add (std::make_unique<juce::XmlElement> (tagName));
    }

    juce::XmlElement* addNew (const char* tagName)
    {
        return addNew (juce::String (tagName));
    }

    // For long runs of one tag: the name is not looked up in the string pool for each child.
    juce::XmlElement* addNew (const juce::Identifier& tagName)
    {
        return add (std::make_unique<juce::XmlElement> (tagName));
    }

    void finish()
    {
        for (auto child = pending.rbegin(); child != pending.rend(); ++child)
            parent.prependChildElement (child->release());

        pending.clear();
    }

private:
    juce::XmlElement& parent;
    std::vector<std::unique_ptr<juce::XmlElement>> pending;
};
} // namespace vellmox
