#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vellmox
{
// What one kind of document may cost: its length, the elements (text elements included) and
// attributes it holds in all, and the children of any one element. Past a count bound the
// reader either refuses the document, or, with dropExcess, leaves out each further element
// with all it holds and reads on; once no open element can take another child, it stops
// there and keeps what it has (the length bound always refuses).
struct XmlLimits
{
    size_t maxBytes;
    size_t maxElements;
    size_t maxAttributes;
    size_t maxChildrenPerElement;
    bool dropExcess;
};

// The longest list the product writes into one element: locks, parameter groups, favourites.
constexpr size_t maxXmlListEntries = (size_t) 1 << 19;
constexpr size_t maxXmlDocumentBytes = (size_t) 256 * 1024 * 1024;

// The host's state block: plug-in, state, mutation with its locks, UI. Excess is dropped so
// that a flood of locks costs the project only the locks past the bound.
constexpr XmlLimits hostStateXmlLimits { maxXmlDocumentBytes, maxXmlListEntries + 64, maxXmlListEntries + 512,
                                         maxXmlListEntries, true };
// A preset: locks (one attribute each) and parameter groups (three each) beside a few elements.
constexpr XmlLimits presetXmlLimits { maxXmlDocumentBytes, 2 * maxXmlListEntries + 64, 4 * maxXmlListEntries + 64,
                                      maxXmlListEntries, false };
// favorites.xml: one element of two attributes per favourite under the root.
constexpr XmlLimits favoritesXmlLimits { maxXmlDocumentBytes, maxXmlListEntries + 1, 2 * maxXmlListEntries + 1,
                                         maxXmlListEntries, false };
// known_plugins.xml: one element of at most 16 attributes per plug-in class.
constexpr size_t maxKnownPlugins = (size_t) 1 << 18;
constexpr XmlLimits knownPluginsXmlLimits { maxXmlDocumentBytes, maxKnownPlugins + 1, 16 * maxKnownPlugins + 1,
                                            maxKnownPlugins, false };
// The scanner program's output: the descriptions of one plug-in file (the runner reads at most 32 MiB).
constexpr size_t maxScannedPluginClasses = 65535;
constexpr XmlLimits scannerOutputXmlLimits { (size_t) 32 << 20, maxScannedPluginClasses + 1, 16 * maxScannedPluginClasses,
                                             maxScannedPluginClasses, false };
// browser_state.xml: one element with a handful of attributes.
constexpr XmlLimits browserStateXmlLimits { 64 * 1024, 16, 64, 15, false };
// Anything else read from outside.
constexpr XmlLimits otherXmlLimits { maxXmlDocumentBytes, (size_t) 1 << 20, (size_t) 1 << 22, (size_t) 1 << 20, false };

// The one reader for XML that comes from outside the process (host state, scanner output,
// library files, presets), built on expat and fed in pieces. It gives the same element tree as
// the framework's parser for what the framework writes, and refuses (returns null) any
// document that is not well-formed UTF-8 XML, holds a DOCTYPE, nests deeper than
// maxXmlNestingDepth, has more than maxXmlAttributesPerElement attributes on one element, or
// goes past its limits. Counts are checked while reading, so a document past them costs no
// more than the bound. Text after the root element is ignored, as the framework's parser
// ignores it; the text ends at its first zero byte, as the framework's strings do.
constexpr int maxXmlNestingDepth = 512;
constexpr int maxXmlAttributesPerElement = 256;

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, const XmlLimits& limits);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* utf8, size_t sizeInBytes, const XmlLimits& limits);
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits);

// The framework's binary XML wrapper (magic, length, UTF-8 text, zero byte), read as
// AudioProcessor::getXmlFromBinary reads it, but through parseXmlSafely.
std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes, const XmlLimits& limits);

// Whether a document the framework writes from this element (single line or not) stays within
// the count bounds of limits, as the reader counts them. Its length is the writer's to check.
bool xmlFitsCounts (const juce::XmlElement& root, const XmlLimits& limits);

// Writes the element as writeXmlFileAtomically does, but only when the reader would take the
// file back whole under limits (counts checked first, then the length of the text, before
// anything reaches the disk); false otherwise and when the write fails.
bool writeXmlFileWithinLimits (const juce::File& target, const juce::XmlElement& xml, const XmlLimits& limits);

// MemoryBlock::fromBase64Encoding, after checking that the byte count before the full stop is
// a plain decimal number that matches the length of the text after it.
bool decodeFrameworkBase64 (const juce::String& text, juce::MemoryBlock& result);

// A double attribute that must be finite; anything else gives the default.
double getFiniteDoubleAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue);
} // namespace vellmox
