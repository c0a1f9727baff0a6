/*
 * Builds the text or XML in memory first, then passes the whole byte block to writeFileAtomically,
 * so the target is replaced with exactly those bytes.
 */
#include "base/FileAccess.h"

namespace vellmox
{
bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return writeFileAtomically (target, bytes.getData(), bytes.getDataSize());
}

bool writeXmlFileAtomically (const juce::File& target, const juce::XmlElement& xml)
{
    juce::MemoryOutputStream bytes;
    xml.writeTo (bytes, juce::XmlElement::TextFormat());
    return writeFileAtomically (target, bytes.getData(), bytes.getDataSize());
}
} // namespace vellmox
