#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vellmox
{
// The one reader for XML that comes from outside the process (host state, scanner output,
// library files, presets). It refuses documents that would make the framework's parser
// recurse without bound: any DOCTYPE (entity declarations) and absurdly deep nesting.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

// The framework's binary XML wrapper (magic, length, UTF-8 text, zero byte), read as
// AudioProcessor::getXmlFromBinary reads it, but through parseXmlSafely.
std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes);

// MemoryBlock::fromBase64Encoding, after checking that the byte count before the full stop is
// a plain decimal number that matches the length of the text after it.
bool decodeFrameworkBase64 (const juce::String& text, juce::MemoryBlock& result);

// A double attribute that must be finite; anything else gives the default.
double getFiniteDoubleAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue);
} // namespace vellmox
