/*
 * Screens XML from outside the process before the framework's parser sees it. Text is refused when
 * it is empty, when it holds a DOCTYPE anywhere, or when a rough tag scan finds nesting past the
 * limit. The file and binary readers unwrap their sources into that one check, and base64 text is
 * checked against its byte count before decoding.
 */
#include "engine/SafeXml.h"

#include <cmath>

namespace vellmox
{
namespace
{
// The 513th open level refuses the document.
constexpr int maxNestingDepth = 512;

bool hasDoctype (const juce::String& text)
{
    // Any occurrence refuses, even inside a comment or an attribute value.
    return text.containsIgnoreCase ("<!DOCTYPE");
}

// Counts element nesting roughly (comments, CDATA and processing instructions are skipped),
// enough to refuse documents whose depth would exhaust the parser's stack.
bool nestsTooDeep (const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();

    for (;;)
    {
        auto c = p.getAndAdvance();

        if (c == 0)
            return false;

        if (c != '<')
            continue;

        auto next = *p;

        if (next == '/')
        {
            // The floor at zero stops stray closing tags from buying extra depth; the tag's name
            // is then skipped as plain text by the outer loop.
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        if (next == '!' || next == '?')
        {
            // Tags inside comments, CDATA, declarations and processing instructions are never
            // counted.
            const auto* terminator = (next == '!' && p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0) ? "-->"
                                   : (next == '!' && p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0) ? "]]>"
                                   : ">";
            auto end = p.indexOf (juce::CharPointer_ASCII (terminator));

            // Unterminated input ends the scan without refusal, and the parser judges it.
            if (end < 0)
                return false;

            p += end;
            continue;
        }

        // An opening tag: find its end to see whether it closes itself.
        juce::juce_wchar previous = 0;
        juce::juce_wchar quote = 0;

        for (;;)
        {
            auto t = p.getAndAdvance();

            if (t == 0)
                return false;

            if (quote != 0)
            {
                if (t == quote)
                    quote = 0;
            }
            else if (t == '"' || t == '\'')
            {
                quote = t;
            }
            else if (t == '>')
            {
                // A '/' right before '>' marks a self-closing tag: "<a><b/></a>" goes to depth 1,
                // stays at 1, then drops to 0.
                if (previous != '/' && ++depth > maxNestingDepth)
                    return true;
                break;
            }

            previous = t;
        }
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.isEmpty() || hasDoctype (text) || nestsTooDeep (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parseXmlSafely (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // Eight header bytes, the magic number and then the text length, both little-endian, must come
    // before at least one byte of text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    // The length is clamped to the bytes present: a header claiming 100 bytes in a 20-byte block
    // reads only the 12 after it.
    return parseXmlSafely (juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                                   juce::jmin (sizeInBytes - 8, stringLength)));
}

bool decodeFrameworkBase64 (const juce::String& text, juce::MemoryBlock& result)
{
    const auto dot = text.indexOfChar ('.');

    // One to ten digits.
    if (dot <= 0 || dot > 10)
        return false;

    const auto countText = text.substring (0, dot);

    if (! countText.containsOnly ("0123456789"))
        return false;

    const auto count = countText.getLargeIntValue();
    const auto payload = text.substring (dot + 1);

    // Every character of the framework's table lies in '+' .. 'z'; anything else is not data.
    for (auto c : payload)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+'))
            return false;

    // Four characters carry three bytes: count 3 needs (24 + 5) / 6 = 4 characters and count 4
    // needs 6.
    if ((juce::int64) payload.length() != (count * 8 + 5) / 6)
        return false;

    juce::MemoryBlock decoded;

    // result is left untouched on every failure.
    if (! decoded.fromBase64Encoding (text))
        return false;

    result = std::move (decoded);
    return true;
}

double getFiniteDoubleAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    const auto value = element.getDoubleAttribute (name, defaultValue);
    // NaN and infinities give the default.
    return std::isfinite (value) ? value : defaultValue;
}
} // namespace vellmox
