#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vellmox
{
// The one reader for XML that comes from outside the process (host state, scanner output,
// library files, presets), built on expat. It gives the same element tree as the framework's
// parser for what the framework writes, and refuses (returns null) any document that is not
// well-formed UTF-8 XML, holds a DOCTYPE, nests deeper than maxXmlNestingDepth, has more
// than maxXmlAttributesPerElement attributes on one element or is longer than maxXmlDocumentBytes.
// Text after the root element is ignored, as the framework's parser ignores it; the text ends
// at its first zero byte, as the framework's strings do.
constexpr int maxXmlNestingDepth = 512;
constexpr int maxXmlAttributesPerElement = 256;
constexpr size_t maxXmlDocumentBytes = (size_t) 256 * 1024 * 1024;

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* utf8, size_t sizeInBytes);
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
