// The reader of outside XML against damaged and hostile documents, and against what the
// framework itself writes and reads.
#include "editor/params/ParameterNameTables.h"
#include "base/SafeXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace
{
std::string repeated (const std::string& piece, int times)
{
    std::string s;
    s.reserve (piece.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        s += piece;

    return s;
}

std::string nested (int depth, const std::string& between = {})
{
    return repeated ("<a>" + between, depth) + repeated ("</a>", depth);
}

std::string manyAttributes (int count)
{
    std::string s = "<a";

    for (int i = 0; i < count; ++i)
        s += " n" + std::to_string (i) + "=\"v\"";

    return s + "/>";
}

std::string frameworkBinary (const std::string& text)
{
    // Magic number, length, the text, a zero byte: AudioProcessor::copyXmlToBinary's layout.
    std::string block ("\x56\x43\x32\x21", 4);
    const auto n = (juce::uint32) text.size();

    for (int i = 0; i < 4; ++i)
        block += (char) ((n >> (8 * i)) & 0xff);

    return block + text + '\0';
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return vellmox::parseXmlSafely (text.data(), text.size(), vellmox::otherXmlLimits);
}

const std::string bom = "\xef\xbb\xbf";
} // namespace

TEST (HostileXml, EachDocumentIsRefusedOrReadQuickly)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool readable;
    };

    const Case cases[] = {
        { "the framework parser's endless white-space loop", "<-><??>s", false },
        { "invalid byte in a tag name", "<a\xff/>", false },
        { "invalid byte in an attribute", "<a b=\"x\xc3(\"/>", false },
        { "stray continuation byte in text", "<a>x\x80y</a>", false },
        { "overlong slash in text", "<a>\xc0\xaf</a>", false },
        { "surrogate in text", "<a>\xed\xa0\x80</a>", false },
        { "above U+10FFFF in an attribute", "<a b=\"\xf4\x90\x80\x80\"/>", false },
        { "truncated sequence at the end", "<a b=\"c\">\xe2\x82", false },
        { "truncated sequence at the end of a tag name", "<a\xf0\x9f", false },
        { "entity expansion", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><x>&c;&c;&c;</x>", false },
        { "recursive entity", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><x>&a;</x>", false },
        { "lower-case doctype", "<?xml version=\"1.0\"?><!doctype x><x/>", false },
        { "40,000 nested elements with comments between", nested (40000, "<!-- <b> -->"), false },
        { "100,000 open tags", repeated ("<a>", 100000), false },
        { "513 levels", nested (513), false },
        { "512 levels", nested (512), true },
        { "200,000 attributes on one element", manyAttributes (200000), false },
        { "256 attributes on one element", manyAttributes (256), true },
        { "one attribute of 1 MB", "<a v=\"" + std::string (1 << 20, 'x') + "\"/>", true },
        { "empty file", "", false },
        { "lone byte-order mark", bom, false },
        { "byte-order mark before a document", bom + "<a/>", true },
        { "unclosed root", "<a><b/>", false },
        { "undefined entity", "<a>&nope;</a>", false },
        { "mismatched close tag", "<a></b>", false },
        { "duplicate attribute", "<a x=\"1\" x=\"2\"/>", false },
        { "text after the root is not read", "<a/>\xff garbage <", true },
        { "reference to U+0000", "<a b=\"&#0;\"/>", false },
        { "reference to a surrogate", "<a>&#xD800;</a>", false },
        { "literal control character", "<a>\x01</a>", false },
    };

    for (auto& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto xml = parse (c.text);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ (xml != nullptr, c.readable) << c.what;
        EXPECT_LT (seconds, 5.0) << c.what;
    }

    const auto mb = std::string ("<a v=\"") + std::string (1 << 20, 'x') + "\"/>";
    EXPECT_EQ (parse (mb)->getStringAttribute ("v").length(), 1 << 20);
}

TEST (HostileXml, FrameworkBinaryStateIsReadWithinItsLength)
{
    // The 12-byte state that made the old nesting scan read past its buffer.
    const std::string tiny ("\x56\x43\x32\x21\x04\x00\x00\x00<?\xff>", 12);
    EXPECT_EQ (vellmox::parseXmlFromBinarySafely (tiny.data(), (int) tiny.size(), vellmox::hostStateXmlLimits), nullptr);

    const auto good = frameworkBinary ("<VELLMOX a=\"\xc3\xa9\"/>");
    auto xml = vellmox::parseXmlFromBinarySafely (good.data(), (int) good.size(), vellmox::hostStateXmlLimits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9"));

    // A length that cuts a two-byte character in half, and a block cut short of its length.
    auto cut = good;
    cut[4] = (char) 16;
    EXPECT_EQ (vellmox::parseXmlFromBinarySafely (cut.data(), (int) cut.size(), vellmox::hostStateXmlLimits), nullptr);
    EXPECT_EQ (vellmox::parseXmlFromBinarySafely (good.data(), 8 + 16, vellmox::hostStateXmlLimits), nullptr);
    EXPECT_EQ (vellmox::parseXmlFromBinarySafely (good.data(), 8, vellmox::hostStateXmlLimits), nullptr);
}

TEST (HostileXml, FilesAreReadWhole)
{
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("hostile.xml");

    EXPECT_EQ (vellmox::parseXmlFileSafely (file, vellmox::otherXmlLimits), nullptr);

    file.replaceWithData ("", 0);
    EXPECT_EQ (vellmox::parseXmlFileSafely (file, vellmox::otherXmlLimits), nullptr);

    const auto text = bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R a=\"1\">\r\n  <C/>\r\n</R>\r\n";
    file.replaceWithData (text.data(), text.size());
    auto xml = vellmox::parseXmlFileSafely (file, vellmox::otherXmlLimits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1);

    // A UTF-16 file is not UTF-8.
    file.replaceWithData ("\xff\xfe<\0a\0/\0>\0", 10);
    EXPECT_EQ (vellmox::parseXmlFileSafely (file, vellmox::otherXmlLimits), nullptr);
    file.deleteFile();
}

TEST (HostileXml, WhatTheFrameworkWritesReadsBackTheSame)
{
    juce::XmlElement root ("VellmoxPreset");
    root.setAttribute ("name", juce::String::fromUTF8 ("Quote \" amp & lt < gt > apos ' tab\t nl\n cr\r \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb9"));
    root.setAttribute ("intensity", 0.300000011920929);
    root.setAttribute ("empty", juce::String());
    auto* groups = root.createNewChildElement ("ParameterGroups");

    for (int i = 0; i < 50; ++i)
        groups->createNewChildElement ("PG")->setAttribute ("p", "Param " + juce::String (i));

    // Control characters and U+FFFF, written as references that XML 1.0 does not allow.
    root.setAttribute ("controls", juce::String::fromUTF8 ("a\x01" "b\x1f" "c\x0b" "\xef\xbf\xbf" "\xf4\x8f\xbc\x80"));
    root.createNewChildElement ("Note")->addTextElement (juce::String::fromUTF8 ("  text with <markup> & \xc3\xa9\nsecond line  "));

    for (auto format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        auto xml = vellmox::parseXmlSafely (root.toString (format), vellmox::otherXmlLimits);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->isEquivalentTo (&root, false)) << xml->toString();
    }
}

TEST (HostileXml, WellFormedDocumentsGiveTheFrameworkParsersTree)
{
    // Text runs, comments inside and between them, CDATA sections, white-space-only runs, entities and character references, in elements of every shape.
    const char* documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- head --><ROOT a=\"x&gt;y\" b='single' c=\"&#233;&#x1F3B9;\">\n"
        "  <C/>\n  <D></D>\n  text <!-- inside --> more &amp; &lt;tags&gt;\n  <E>  padded  </E>\n"
        "  <![CDATA[<b><b>]]><![CDATA[]]>\n  <F><G><H x=\"1\"/></G></F>\n</ROOT>\n<!-- tail -->",
        "<a>\r\nline one\r\nline two\rthree</a>",
        "<a:b xmlns:a=\"urn:x\" a:c=\"1\"><a:d/></a:b>",
        "<ROOT>   \n\t  </ROOT>",
    };

    for (auto* document : documents)
    {
        const auto text = juce::String::fromUTF8 (document);
        auto ours = vellmox::parseXmlSafely (text, vellmox::otherXmlLimits);
        auto theirs = juce::parseXML (text);
        ASSERT_NE (ours, nullptr) << document;
        ASSERT_NE (theirs, nullptr) << document;
        EXPECT_EQ (ours->toString(), theirs->toString()) << document;
    }

    // A processing instruction ends a text run (the framework's parser loops for ever on this).
    auto split = vellmox::parseXmlSafely ("<a>x<?pi data?>y</a>", vellmox::otherXmlLimits);
    ASSERT_NE (split, nullptr);
    ASSERT_EQ (split->getNumChildElements(), 2);
    EXPECT_EQ (split->getChildElement (0)->getText(), "x");
    EXPECT_EQ (split->getChildElement (1)->getText(), "y");
}

TEST (HostileXml, NameTableReadsOnlyValidUtf8)
{
    const std::string header = "Group,Subgroup,Parameter Name\r\n";
    const std::string cases[] = {
        header + "FX,,Delay \xc3\xa9\r\nFX,,Tail \xf0\x9f",  // cut inside a character at the end
        header + "FX,,Delay\xff\r\n",
        header + "FX,,\xc0\xafetc\r\n",
    };

    for (auto& text : cases)
    {
        ParameterGroupCsvMap map;
        loadParameterGroupCsv (text.data(), text.size(), map);
        EXPECT_TRUE (map.empty());
    }

    const auto good = header + "FX,,Delay \xc3\xa9\r\nFILTER,,Cutoff\r\n";
    ParameterGroupCsvMap map;
    loadParameterGroupCsv (good.data(), good.size(), map);
    EXPECT_EQ (map.size(), 2u);
    EXPECT_EQ (map["delay \xc3\xa9"], "FX");
}

TEST (HostileXml, FiniteDoubleAttributeSurvivesLongExponents)
{
    struct Case
    {
        const char* text;
        double expected;
        double alsoAccepted = std::numeric_limits<double>::quiet_NaN();
    };

    const Case cases[] = {
        { "0.25", 0.25 },
        { " 2.5e-1", 0.25 },
        { "2.5E+00001", 25.0 },
        { "1e99999999999999999999", -1.0 },
        { "1e-99999999999999999999", 0.0 },
        // A zero mantissa with an exponent above 309: the C library's reader (Linux) gives infinity,
        // the framework's own reader (MinGW) gives 0; both are finite or the default.
        { "0.e05000000074505806A0", -1.0, 0.0 },
        { "inf", -1.0 },
        { "abc", 0.0 },
    };

    for (auto& c : cases)
    {
        juce::XmlElement element ("X");
        element.setAttribute ("v", c.text);
        const auto value = vellmox::getFiniteDoubleAttribute (element, "v", -1.0);

        if (value != c.alsoAccepted)
            EXPECT_DOUBLE_EQ (value, c.expected) << c.text;
    }

    EXPECT_DOUBLE_EQ (vellmox::getFiniteDoubleAttribute (juce::XmlElement ("X"), "v", -1.0), -1.0);
}

namespace
{
// A root holding count empty children.
std::string children (size_t count)
{
    return "<r>" + repeated ("<a/>", (int) count) + "</r>";
}

// count elements in all (the root included), no element holding more than perElement children.
std::string elements (size_t count, size_t perElement)
{
    std::string s = "<r>";

    for (size_t left = count - 1; left > 0;)
    {
        const auto leaves = std::min (perElement, left - 1);
        s += "<g>" + repeated ("<a/>", (int) leaves) + "</g>";
        left -= leaves + 1;
    }

    return s + "</r>";
}

// count attributes in all, perElement on each child of the root (the last may hold fewer).
constexpr int attributesPerChild = 64;

std::string attributes (size_t count)
{
    std::string s = "<r>";
    int onThis = 0;

    for (size_t i = 0; i < count; ++i)
    {
        if (onThis == 0)
            s += "<a";

        s += " n" + std::to_string (onThis) + "=\"\"";

        if (++onThis == attributesPerChild)
        {
            s += "/>";
            onThis = 0;
        }
    }

    return s + (onThis > 0 ? "/></r>" : "</r>");
}

size_t countElements (const juce::XmlElement& e)
{
    size_t n = 1;

    for (auto* child : e.getChildIterator())
        n += countElements (*child);

    return n;
}

size_t countAttributes (const juce::XmlElement& e)
{
    size_t n = (size_t) e.getNumAttributes();

    for (auto* child : e.getChildIterator())
        n += countAttributes (*child);

    return n;
}
} // namespace

TEST (HostileXml, EachKindIsReadUpToItsBoundsAndNoFurther)
{
    struct Kind
    {
        const char* what;
        const vellmox::XmlLimits& limits;
    };

    const Kind kinds[] = {
        { "preset", vellmox::presetXmlLimits },
        { "favourites", vellmox::favoritesXmlLimits },
        { "known list", vellmox::knownPluginsXmlLimits },
        { "scanner output", vellmox::scannerOutputXmlLimits },
        { "browser state", vellmox::browserStateXmlLimits },
        { "host state", vellmox::hostStateXmlLimits },
    };

    for (auto& kind : kinds)
    {
        const auto& l = kind.limits;
        const auto read = [&] (const std::string& text) { return vellmox::parseXmlSafely (text.data(), text.size(), l); };

        // Children of one element.
        ASSERT_NE (read (children (l.maxChildrenPerElement)), nullptr) << kind.what;
        auto past = read (children (l.maxChildrenPerElement + 1));

        if (l.dropExcess)
            EXPECT_EQ ((size_t) past->getNumChildElements(), l.maxChildrenPerElement) << kind.what;
        else
            EXPECT_EQ (past, nullptr) << kind.what;

        // Elements in all.
        auto atBound = read (elements (l.maxElements, l.maxChildrenPerElement));
        ASSERT_NE (atBound, nullptr) << kind.what;
        EXPECT_EQ (countElements (*atBound), l.maxElements) << kind.what;
        past = read (elements (l.maxElements + 1, l.maxChildrenPerElement));

        if (l.dropExcess)
            EXPECT_EQ (countElements (*past), l.maxElements) << kind.what;
        else
            EXPECT_EQ (past, nullptr) << kind.what;

        // Attributes in all.
        atBound = read (attributes (l.maxAttributes));
        ASSERT_NE (atBound, nullptr) << kind.what;
        EXPECT_EQ (countAttributes (*atBound), l.maxAttributes) << kind.what;
        past = read (attributes (l.maxAttributes + 1));

        if (l.dropExcess)
            EXPECT_EQ (countAttributes (*past), l.maxAttributes - l.maxAttributes % attributesPerChild) << kind.what;
        else
            EXPECT_EQ (past, nullptr) << kind.what;
    }

    // Text runs between processing instructions are elements too.
    const auto runs = "<r>" + repeated ("x<?p?>", 17) + "</r>";
    EXPECT_EQ (vellmox::parseXmlSafely (runs.data(), runs.size(), vellmox::browserStateXmlLimits), nullptr);

    // Length: the bound itself is read, a byte more is not.
    const auto& browser = vellmox::browserStateXmlLimits;
    const auto padded = [] (size_t size) { return "<r a=\"" + std::string (size - 9, 'x') + "\"/>"; };
    EXPECT_NE (vellmox::parseXmlSafely (padded (browser.maxBytes).data(), browser.maxBytes, browser), nullptr);
    EXPECT_EQ (vellmox::parseXmlSafely (padded (browser.maxBytes + 1).data(), browser.maxBytes + 1, browser), nullptr);
}

TEST (HostileXml, ExcessLeftOutTakesItsWholeSubtreeAndReadingGoesOn)
{
    auto limits = vellmox::hostStateXmlLimits;
    limits.maxChildrenPerElement = 3;
    limits.maxElements = 7;

    const std::string text = "<R><M><L i=\"1\"/>t<L i=\"2\"/><L i=\"3\"/><L i=\"4\"><X/>inner<![CDATA[c]]></L>"
                             "<L i=\"5\"/></M><U w=\"9\"/>tail</R>";
    auto xml = vellmox::parseXmlSafely (text.data(), text.size(), limits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<R><M><L i=\"1\"/>t<L i=\"2\"/></M><U w=\"9\"/>tail</R>");

    // A document that is not well-formed after the excess is still refused.
    const std::string broken = "<R><M><L/><L/><L/><L/><L></M></R>";
    EXPECT_EQ (vellmox::parseXmlSafely (broken.data(), broken.size(), limits), nullptr);

    // Once no open element can take more, the rest is not read: a flood costs only the bound.
    const std::string full = "<R a=\"1\"><A/><B/><C/><D/>" + std::string (1 << 20, '<');
    xml = vellmox::parseXmlSafely (full.data(), full.size(), limits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), "<R a=\"1\"><A/><B/><C/></R>");
}

TEST (HostileXml, ReferencesSplitAcrossPiecesReadRight)
{
    // A forbidden reference placed across the first piece's end at every offset, read from
    // memory and from a file; each reads back as the control character it stands for.
    constexpr size_t piece = (size_t) 1 << 20;
    auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pieces.xml");

    for (const std::string reference : { "&#1;", "&#x1F;", "&#x0000000b;", "&#65535;" })
    {
        const auto expected = juce::String::fromUTF8 (reference == "&#1;" ? "\x01" : reference == "&#x1F;" ? "\x1f"
                                                      : reference == "&#x0000000b;" ? "\x0b" : "\xef\xbf\xbf");

        for (size_t before = 0; before <= reference.size(); ++before)
        {
            const std::string head = "<a v=\"";
            const auto text = head + std::string (piece - head.size() - before, 'x') + reference + "y\"/>";
            const auto want = juce::String (std::string (piece - head.size() - before, 'x')) + expected + "y";

            auto xml = vellmox::parseXmlSafely (text.data(), text.size(), vellmox::otherXmlLimits);
            ASSERT_NE (xml, nullptr) << reference << " " << before;
            EXPECT_EQ (xml->getStringAttribute ("v"), want) << reference << " " << before;

            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
            xml = vellmox::parseXmlFileSafely (file, vellmox::otherXmlLimits);
            ASSERT_NE (xml, nullptr) << reference << " " << before;
            EXPECT_EQ (xml->getStringAttribute ("v"), want) << reference << " " << before;
        }
    }

    file.deleteFile();
}
