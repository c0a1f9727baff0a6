#include "base/SafeXml.h"

#include "base/FileAccess.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellmox
{
namespace
{
// The framework writes control characters (and U+FFFE, U+FFFF) as numeric references, which
// XML 1.0 forbids and expat refuses. Such references are read through stand-ins in plane 16's
// private use area (U+10FF01 .. U+10FF1F, U+10FFFE, U+10FFFF) and turned back afterwards.
bool isForbiddenReference (juce::uint32 c) noexcept
{
    return (c >= 1 && c <= 8) || c == 0xb || c == 0xc || (c >= 0xe && c <= 0x1f) || c == 0xfffe || c == 0xffff;
}

// Rewrites each forbidden reference to its stand-in; false when there is none.
bool replaceForbiddenReferences (const char* data, size_t size, std::string& result)
{
    bool replaced = false;
    size_t copied = 0;

    for (auto* amp = static_cast<const char*> (std::memchr (data, '&', size)); amp != nullptr;
         amp = static_cast<const char*> (std::memchr (amp + 1, '&', size - (size_t) (amp + 1 - data))))
    {
        auto* p = amp + 1;
        const auto* end = data + size;

        if (end - p < 3 || *p++ != '#')
            continue;

        const bool hex = *p == 'x';
        p += hex ? 1 : 0;
        juce::uint32 value = 0;
        int digits = 0;

        for (; p < end && digits < 8; ++p, ++digits)
        {
            const auto d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);

            if (d < 0 || (! hex && d > 9))
                break;

            value = value * (hex ? 16u : 10u) + (juce::uint32) d;
        }

        if (digits == 0 || p >= end || *p != ';' || ! isForbiddenReference (value))
            continue;

        if (! replaced)
            result.reserve (size + 64);

        result.append (data + copied, (size_t) (amp - data) - copied);
        result += "&#" + std::to_string (0x10ff00u + (value & 0xffu)) + ";";
        copied = (size_t) (p + 1 - data);
        replaced = true;
    }

    if (replaced)
        result.append (data + copied, size - copied);

    return replaced;
}

juce::String fromParsedText (const char* text, size_t size, bool withStandIns)
{
    if (! withStandIns)
        return juce::String::fromUTF8 (text, (int) size);

    std::string restored;
    restored.reserve (size);

    for (size_t i = 0; i < size; ++i)
    {
        // U+10FFxx is F4 8F BC..BF xx in UTF-8.
        if (i + 3 < size && (unsigned char) text[i] == 0xf4 && (unsigned char) text[i + 1] == 0x8f)
        {
            const auto low = ((((unsigned char) text[i + 2] & 0x3fu) << 6) | ((unsigned char) text[i + 3] & 0x3fu)) - 0xf00u;

            if ((unsigned char) text[i + 2] >= 0xbc && isForbiddenReference (low <= 0x1f ? low : 0xff00u | low))
            {
                if (low <= 0x1f)
                    restored += (char) low;
                else
                    restored += low == 0xfe ? "\xef\xbf\xbe" : "\xef\xbf\xbf";

                i += 3;
                continue;
            }
        }

        restored += text[i];
    }

    return juce::String::fromUTF8 (restored.data(), (int) restored.size());
}

// The longest forbidden reference the rewrite recognises: "&#x" and eight digits and ";".
constexpr size_t longestReference = 12;

// Rewrites the references of a document that arrives in pieces. A piece that ends inside what
// may be a reference keeps that tail back and puts it in front of the next piece.
class ReferenceRewriter
{
public:
    // The rewritten text of the next piece: either the piece itself or a rewritten copy.
    std::pair<const char*, size_t> next (const char* data, size_t size, bool last)
    {
        if (! carry.empty())
        {
            joined.assign (carry);
            joined.append (data, size);
            carry.clear();
            data = joined.data();
            size = joined.size();
        }

        if (! last)
        {
            const auto window = std::min (size, longestReference - 1);

            for (auto i = size; i > size - window; --i)
            {
                if (data[i - 1] == ';')
                    break;

                if (data[i - 1] == '&')
                {
                    carry.assign (data + i - 1, size - (i - 1));
                    size = i - 1;
                    break;
                }
            }
        }

        rewritten.clear();

        if (replaceForbiddenReferences (data, size, rewritten))
        {
            anyReplaced = true;
            return { rewritten.data(), rewritten.size() };
        }

        return { data, size };
    }

    bool anyReplaced = false;

private:
    std::string carry, joined, rewritten;
};

// Builds the framework's element tree from expat's events, the way the framework's own parser
// shapes it: a run of character data between two pieces of markup becomes one text element
// when it holds anything but white space (comments inside the run do not split it); every
// CDATA section becomes a text element of its own. The document arrives in pieces.
class TreeBuilder
{
public:
    explicit TreeBuilder (const XmlLimits& limitsToUse)
        : limits (limitsToUse), parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
        {
            failed = true;
            return;
        }

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    TreeBuilder (const TreeBuilder&) = delete;
    TreeBuilder& operator= (const TreeBuilder&) = delete;

    // Feeds the next piece; false once nothing more is wanted (the root has closed, the
    // document is refused, or it has ended at a zero byte).
    bool feed (const char* data, size_t size)
    {
        if (ended || failed)
            return false;

        if (const auto* zero = static_cast<const char*> (std::memchr (data, 0, size)))
        {
            size = (size_t) (zero - data);
            ended = true;
        }

        fed += size;

        if (fed > limits.maxBytes)
            return fail(), false;

        const auto [piece, pieceSize] = rewriter.next (data, size, ended);
        withStandIns = withStandIns || rewriter.anyReplaced;

        if (! parsePiece (piece, pieceSize, ended))
            return false;

        return ! ended;
    }

    std::unique_ptr<juce::XmlElement> finish()
    {
        if (! ended && ! failed && ! stopped)
        {
            const auto [piece, pieceSize] = rewriter.next ("", 0, true);
            withStandIns = withStandIns || rewriter.anyReplaced;
            parsePiece (piece, pieceSize, true);
        }

        if (complete && ! failed)
            closeOpenElements();

        if (failed || fed == 0 || root == nullptr)
            return {};

        return std::move (root);
    }

private:
    struct Frame
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    bool parsePiece (const char* piece, size_t pieceSize, bool last)
    {
        if (failed || stopped)
            return false;

        if (XML_Parse (parser, piece, (int) pieceSize, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return ! last;

        // The parser is stopped on purpose once the root element has closed, or once nothing
        // more can be kept.
        if (! failed && (root != nullptr || complete) && XML_GetErrorCode (parser) == XML_ERROR_ABORTED)
            stopped = true;
        else
            failed = true;

        return false;
    }

    juce::String fromParsed (const char* value) const
    {
        return fromParsedText (value, std::strlen (value), withStandIns);
    }

    static TreeBuilder& self (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    // Names repeat from element to element; each is looked up in the framework's global
    // string pool only once per document.
    const juce::Identifier& identifierOf (const char* name)
    {
        auto found = names.find (name);

        if (found == names.end())
            found = names.emplace (name, juce::Identifier (juce::String::fromUTF8 (name))).first;

        return found->second;
    }

    void fail()
    {
        failed = true;

        if (parser != nullptr)
            XML_StopParser (parser, XML_FALSE);
    }

    // Whether one more element with this many attributes fits under the open element; past a
    // bound the document is refused, or (dropExcess) the element is left out.
    bool admit (size_t attributes)
    {
        const auto siblings = open.empty() ? 0 : open.back().children.size();

        if (elements < limits.maxElements && siblings < limits.maxChildrenPerElement
            && attributes <= limits.maxAttributes - std::min (limits.maxAttributes, attributeTotal))
        {
            ++elements;
            attributeTotal += attributes;
            return true;
        }

        if (! limits.dropExcess)
            fail();

        return false;
    }

    bool nothingMoreFits() const
    {
        if (elements >= limits.maxElements)
            return true;

        for (auto frame = open.rbegin(); frame != open.rend(); ++frame)
            if (frame->children.size() < limits.maxChildrenPerElement)
                return false;

        return true;
    }

    // Closes the elements still open, as their end tags would.
    void closeOpenElements()
    {
        while (! open.empty())
        {
            auto frame = std::move (open.back());
            open.pop_back();

            for (auto child = frame.children.rbegin(); child != frame.children.rend(); ++child)
                frame.element->prependChildElement (child->release());

            if (open.empty())
                root = std::move (frame.element);
            else
                open.back().children.push_back (std::move (frame.element));
        }
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        if (! open.empty())
            open.back().children.push_back (std::move (child));
    }

    void addText (const juce::String& content)
    {
        if (! open.empty() && admit (0))
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
    }

    void flushText()
    {
        if (text.empty())
            return;

        auto content = fromParsedText (text.data(), text.size(), withStandIns);
        text.clear();

        if (content.containsNonWhitespaceChars())
            addText (content);
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = self (userData);

        if (b.failed)
            return;

        if ((int) (b.open.size() + b.skipped) >= maxXmlNestingDepth)
            return b.fail();

        if (b.skipped > 0)
        {
            ++b.skipped;
            return;
        }

        b.flushText();

        if (b.failed)
            return;

        size_t count = 0;

        for (auto** a = attributes; a[0] != nullptr; a += 2)
            ++count;

        if (count > (size_t) maxXmlAttributesPerElement)
            return b.fail();

        if (! b.admit (count))
        {
            b.skipped = 1;

            // Once no open element can take another child, nothing further can reach the
            // tree: the rest of the document is not read.
            if (b.nothingMoreFits())
            {
                b.complete = true;
                XML_StopParser (b.parser, XML_FALSE);
            }

            return;
        }

        auto element = std::make_unique<juce::XmlElement> (b.identifierOf (name));

        for (auto** a = attributes; a[0] != nullptr; a += 2)
            element->setAttribute (b.identifierOf (a[0]), b.fromParsed (a[1]));

        b.open.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& b = self (userData);

        if (b.failed || b.open.empty())
            return;

        if (b.skipped > 0)
        {
            --b.skipped;
            return;
        }

        b.flushText();

        if (b.failed)
            return;

        auto frame = std::move (b.open.back());
        b.open.pop_back();

        // Prepending from the back links the children in document order in linear time.
        for (auto child = frame.children.rbegin(); child != frame.children.rend(); ++child)
            frame.element->prependChildElement (child->release());

        if (b.open.empty())
        {
            b.root = std::move (frame.element);
            XML_StopParser (b.parser, XML_FALSE);
        }
        else
        {
            b.open.back().children.push_back (std::move (frame.element));
        }
    }

    static void XMLCALL characterData (void* userData, const XML_Char* data, int length)
    {
        auto& b = self (userData);

        if (! b.failed && ! b.open.empty() && b.skipped == 0)
            b.text.append (data, (size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& b = self (userData);

        if (! b.failed && b.skipped == 0)
            b.flushText();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& b = self (userData);

        if (b.failed || b.skipped > 0)
            return;

        auto content = fromParsedText (b.text.data(), b.text.size(), b.withStandIns);
        b.text.clear();
        b.addText (content);
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        auto& b = self (userData);

        if (! b.failed && b.skipped == 0)
            b.flushText();
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        self (userData).fail();
    }

    const XmlLimits limits;
    XML_Parser parser;
    ReferenceRewriter rewriter;
    std::vector<Frame> open;
    std::unordered_map<std::string, juce::Identifier> names;
    std::string text;
    std::unique_ptr<juce::XmlElement> root;
    size_t fed = 0, elements = 0, attributeTotal = 0, skipped = 0;
    bool failed = false, stopped = false, ended = false, complete = false, withStandIns = false;
};

// Pieces grow from 1 MiB by doubling: expat scans an unfinished token again with each piece,
// so a long attribute (a plug-in's state) costs about twice its length, not its square.
constexpr size_t firstPieceBytes = (size_t) 1 << 20;

bool countsFit (const juce::XmlElement& element, const XmlLimits& limits, int depth,
                size_t& elements, size_t& attributes)
{
    if (depth > maxXmlNestingDepth)
        return false;

    ++elements;

    if (! element.isTextElement())
    {
        const auto count = (size_t) element.getNumAttributes();

        if (count > (size_t) maxXmlAttributesPerElement)
            return false;

        attributes += count;
    }

    size_t children = 0;

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (++children > limits.maxChildrenPerElement
            || ! countsFit (*child, limits, depth + 1, elements, attributes))
            return false;

    return elements <= limits.maxElements && attributes <= limits.maxAttributes;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* utf8, size_t sizeInBytes, const XmlLimits& limits)
{
    if (utf8 == nullptr)
        return {};

    const auto* text = static_cast<const char*> (utf8);

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, sizeInBytes)))
        sizeInBytes = (size_t) (zero - text);

    if (sizeInBytes == 0 || sizeInBytes > limits.maxBytes)
        return {};

    TreeBuilder builder (limits);

    for (size_t offset = 0, piece = firstPieceBytes; offset < sizeInBytes; offset += piece, piece *= 2)
        if (! builder.feed (text + offset, std::min (piece, sizeInBytes - offset)))
            break;

    return builder.finish();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, const XmlLimits& limits)
{
    const auto* utf8 = text.toRawUTF8();
    return parseXmlSafely (utf8, std::strlen (utf8), limits);
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits)
{
    TreeBuilder builder (limits);
    bool wantsMore = true;

    const auto status = readRegularFileInPieces (file, limits.maxBytes, [&] (const char* data, size_t size)
    {
        return wantsMore = builder.feed (data, size);
    });

    // The reader stops early when the builder needs nothing more; that is no read failure.
    if (status != FileReadStatus::ok && ! (status == FileReadStatus::failed && ! wantsMore))
        return {};

    return builder.finish();
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes, const XmlLimits& limits)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    return parseXmlSafely (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, stringLength), limits);
}

bool xmlFitsCounts (const juce::XmlElement& root, const XmlLimits& limits)
{
    size_t elements = 0, attributes = 0;
    return countsFit (root, limits, 1, elements, attributes);
}

bool writeXmlFileWithinLimits (const juce::File& target, const juce::XmlElement& xml, const XmlLimits& limits)
{
    if (! xmlFitsCounts (xml, limits))
        return false;

    juce::MemoryOutputStream bytes;
    xml.writeTo (bytes, juce::XmlElement::TextFormat());

    if (bytes.getDataSize() > limits.maxBytes)
        return false;

    return writeFileAtomically (target, bytes.getData(), bytes.getDataSize());
}

bool decodeFrameworkBase64 (const juce::String& text, juce::MemoryBlock& result)
{
    const auto dot = text.indexOfChar ('.');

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

    if ((juce::int64) payload.length() != (count * 8 + 5) / 6)
        return false;

    juce::MemoryBlock decoded;

    if (! decoded.fromBase64Encoding (text))
        return false;

    result = std::move (decoded);
    return true;
}

double getFiniteDoubleAttribute (const juce::XmlElement& element, juce::StringRef name, double defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    auto text = element.getStringAttribute (name);

    // The framework's number reader accumulates the exponent's digits in an int, which
    // overflows on a long run of them: more than four significant digits read as 9999,
    // which gives the same infinity or zero.
    const auto e = text.indexOfAnyOf ("eE");

    if (e >= 0)
    {
        auto start = e + 1;

        if (text[start] == '+' || text[start] == '-')
            ++start;

        auto end = start;

        while (juce::CharacterFunctions::isDigit (text[end]))
            ++end;

        auto significant = start;

        while (significant < end && text[significant] == '0')
            ++significant;

        if (end - significant > 4)
            text = text.substring (0, start) + "9999" + text.substring (end);
    }

    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : defaultValue;
}
} // namespace vellmox
