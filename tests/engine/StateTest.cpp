/*
 * Exercises the processor's saved-state round trip: getStateInformation writes a framework-wrapped
 * XML block whose VELLMOX root holds MUTATION and UI elements, plus PLUGIN naming a hosted plug-in
 * and STATE carrying its state, and setStateInformation reads it back. Small helpers save, unwrap,
 * hand-wrap arbitrary text and restore, so each test can set up a processor's mutation engine,
 * colour, editor size or hosted fixture and compare what comes back. Further tests feed malformed,
 * hostile and oversized blocks and expect a working processor, unchanged where the block is
 * ignored. Others expect restores made off the message thread to be deferred and applied in order.
 * The safe XML and base-64 readers are also tested directly.
 */
#include "base/SafeXml.h"
#include "base/XmlChildren.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/EngineSupport.h"
#include "tests/common/FakePluginInstance.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vellmox::test;

namespace
{
// Returns the raw block exactly as a host would store it, for the tests either to restore or to
// inspect as XML.
juce::MemoryBlock save (VellmoxProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Unwraps a saved block with the framework reader; a null result means the block is not a valid
// wrapped document.
std::unique_ptr<juce::XmlElement> savedXml (VellmoxProcessor& processor)
{
    const auto block = save (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The framework's wrapper around an arbitrary text.
juce::MemoryBlock wrap (const juce::String& text)
{
    // Lays out the bytes the framework reader expects: a marker int, the UTF-8 byte count, the
    // text, then one zero byte. For "<VELLMOX/>" that is 4 + 4 + 10 + 1 = 19 bytes. The text need
    // not be XML, so malformed documents can be wrapped too.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Passes the whole block to the processor, as a host restoring a project would.
void restore (VellmoxProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String pluginXml (const juce::String& fixture)
{
    // Written single-line and headerless so the element can be spliced into the hand-written
    // documents below.
    return describeUserFixture (fixture).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

void loadInto (VellmoxProcessor& processor, const juce::String& fixture)
{
    juce::String error;
    // ASSERT in a void helper only returns from the helper, so a failed load fails the test while
    // the caller's own code carries on.
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (describeUserFixture (fixture), error)) << error;
    // Marking the fixture as hosted, with its description, is what the save uses to write the
    // PLUGIN element.
    processor.hostedDescription = describeUserFixture (fixture);
    processor.hasHostedPlugin = true;
}

// Still processing audio and saving state: nothing was broken by what came before.
void expectWorking (VellmoxProcessor& processor)
{
    // Re-prepares so the check also holds after a restore that replaced the hosted instance. The
    // 1.5 peak input must come out at most 1.0, which shows the limiter still runs.
    processor.prepareToPlay (44100.0, 256);
    auto buffer = makeSignal (2, 256, 1.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_LE (buffer.getMagnitude (0, 256), 1.0f);
    EXPECT_NE (savedXml (processor), nullptr);
}
} // namespace

TEST (SavedState, FreshProcessorSavesOnlyMutationAndUi)
{
    VellmoxProcessor processor;
    auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VELLMOX");
    // Exactly two children: with nothing hosted, there is neither a PLUGIN nor a STATE element.
    ASSERT_EQ (xml->getNumChildElements(), 2);

    auto* mutation = xml->getChildElement (0);
    EXPECT_EQ (mutation->getTagName(), "MUTATION");
    EXPECT_EQ (mutation->getDoubleAttribute ("intensity"), (double) 0.05f); // the float, widened
    EXPECT_EQ (mutation->getNumChildElements(), 0);

    auto* ui = xml->getChildElement (1);
    EXPECT_EQ (ui->getTagName(), "UI");
    for (auto* name : { "colour", "w", "h" })
        EXPECT_EQ (ui->getStringAttribute (name), "0") << name;

    // Written on one line with the default header, as the host stores it.
    const auto block = save (processor);
    // Skips the 8-byte header (marker and length) and drops the final zero byte, hence size minus
    // 9.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);
}

TEST (SavedState, LocksAreWrittenAscendingAndColourAsSignedInteger)
{
    VellmoxProcessor processor;
    // Inserted out of order; the set keeps them sorted, and the saved L children must follow that
    // order.
    processor.mutationEngine.lockedIndices = { 12, 3, 7 };
    // 0xFF2A1742 as a signed 32-bit int is 4280948546 - 4294967296 = -14018750, the text expected
    // below.
    processor.backgroundColour = (int) 0xFF2A1742;
    processor.editorWidth = 1100;
    processor.editorHeight = 640;

    auto xml = savedXml (processor);
    auto* mutation = xml->getChildByName ("MUTATION");
    ASSERT_EQ (mutation->getNumChildElements(), 3);
    EXPECT_EQ (mutation->getChildElement (0)->getStringAttribute ("i"), "3");
    EXPECT_EQ (mutation->getChildElement (1)->getStringAttribute ("i"), "7");
    EXPECT_EQ (mutation->getChildElement (2)->getStringAttribute ("i"), "12");
    EXPECT_EQ (xml->getChildByName ("UI")->getStringAttribute ("colour"), "-14018750");

    VellmoxProcessor restored;
    restore (restored, save (processor));
    // Compared as unsigned to show that the negative text reads back to the original bit pattern.
    EXPECT_EQ ((juce::uint32) restored.backgroundColour, 0xFF2A1742u);
    EXPECT_EQ (restored.editorWidth, 1100);
    EXPECT_EQ (restored.editorHeight, 640);
    EXPECT_EQ (restored.mutationEngine.lockedIndices, (std::set<int> { 3, 7, 12 }));
}

TEST (SavedState, HostedPluginComesBackWithItsOwnState)
{
    VellmoxProcessor original;
    loadInto (original, "VxTestEffect");
    original.mutationEngine.intensity = 0.25f;
    // Mutating moves parameters off their defaults, so a restored instance matches only if its
    // saved state was applied.
    original.mutationEngine.mutate (original.pluginSlot.instance.get());
    const auto values = valuesOf (*original.pluginSlot.instance);

    auto xml = savedXml (original);
    ASSERT_NE (xml->getChildByName ("PLUGIN"), nullptr);
    ASSERT_NE (xml->getChildByName ("STATE"), nullptr);
    // PLUGIN must come before STATE in the saved order.
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PLUGIN");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE");

    VellmoxProcessor restored;
    int refreshed = 0;
    restored.onStateRestored = [&] { ++refreshed; };
    restore (restored, save (original));

    // The restore callback fires once per restore.
    EXPECT_EQ (refreshed, 1);
    ASSERT_NE (restored.pluginSlot.instance, nullptr);
    EXPECT_TRUE (restored.hasHostedPlugin);
    EXPECT_TRUE (restored.hostedDescription.isDuplicateOf (original.hostedDescription));
    EXPECT_EQ (valuesOf (*restored.pluginSlot.instance), values);
    EXPECT_FLOAT_EQ (restored.mutationEngine.intensity, 0.25f);
    // The restored plug-in must also be published to the audio path, not only created.
    EXPECT_NE (restored.pluginSlot.activeInstance.load(), nullptr);
}

TEST (SavedState, RestoreWithoutPluginKeepsTheHostedOneRunning)
{
    VellmoxProcessor processor;
    loadInto (processor, "VxTestEffect");
    auto* running = processor.pluginSlot.instance.get();

    // A document with no PLUGIN element leaves the running instance in place but clears the hosted
    // flag.
    restore (processor, wrap (R"(<VELLMOX><MUTATION intensity="0.2"/></VELLMOX>)"));
    EXPECT_EQ (processor.pluginSlot.instance.get(), running);
    EXPECT_FALSE (processor.hasHostedPlugin);

    // The next save has the running plug-in's state but names no plug-in; restoring it cannot
    // apply that state, since a state follows only a successful load.
    auto xml = savedXml (processor);
    EXPECT_EQ (xml->getChildByName ("PLUGIN"), nullptr);
    EXPECT_NE (xml->getChildByName ("STATE"), nullptr);

    VellmoxProcessor other;
    restore (other, save (processor));
    EXPECT_EQ (other.pluginSlot.instance, nullptr);
}

// A project opened where its plug-in is not installed keeps that plug-in and its state through
// every save, whatever was hosted before; once the plug-in is there, the project loads it.
TEST (SavedState, PluginThatIsNotInstalledIsKeptWithItsStateUntilItIsThere)
{
    VellmoxProcessor author;
    loadInto (author, "VxTestEffect");
    author.mutationEngine.intensity = 0.4f;
    author.mutationEngine.mutate (author.pluginSlot.instance.get());
    const auto values = valuesOf (*author.pluginSlot.instance);

    // The same project, on a machine where the plug-in lives elsewhere (not yet installed).
    const auto laterFolder = userPluginFolder().getNonexistentChildFile ("later", {}, false);
    // The folder exists but stays empty until the bundle is copied in near the end of the test.
    ASSERT_TRUE (laterFolder.createDirectory());
    auto project = savedXml (author);
    // Points the saved description into the empty folder, as if the project came from a machine
    // where the plug-in lives there.
    project->getChildByName ("PLUGIN")->setAttribute ("file", loadablePluginFile (laterFolder.getChildFile ("VxTestEffect.vst3")).getFullPathName());
    // Kept verbatim, so that later saves can be compared with what the project carried.
    const auto pluginElement = project->getChildByName ("PLUGIN")->toString();
    const auto stateText = project->getChildByName ("STATE")->getStringAttribute ("data");
    juce::MemoryBlock projectBlock;
    juce::AudioProcessor::copyXmlToBinary (*project, projectBlock);

    VellmoxProcessor fresh, hostingAnother;
    // The second processor already hosts another plug-in, which the restore must unload.
    loadInto (hostingAnother, "VxMono");

    for (auto* processor : { &fresh, &hostingAnother })
    {
        int willChange = 0, refreshed = 0;
        processor->onHostedInstanceWillChange = [&] { ++willChange; };
        processor->onStateRestored = [&] { ++refreshed; };

        restore (*processor, projectBlock);
        // Even when no plug-in can be loaded, the instance-change and restore callbacks each fire
        // once.
        EXPECT_EQ (willChange, 1);
        EXPECT_EQ (refreshed, 1);
        // Both processors end up hosting nothing, yet the mutation settings are still restored.
        EXPECT_EQ (processor->pluginSlot.instance, nullptr);
        EXPECT_FLOAT_EQ (processor->mutationEngine.intensity, 0.4f);

        // Saved twice (an autosave, then the user's save): the same plug-in and state each time.
        for (int saving = 0; saving < 2; ++saving)
        {
            auto xml = savedXml (*processor);
            ASSERT_NE (xml->getChildByName ("PLUGIN"), nullptr);
            ASSERT_NE (xml->getChildByName ("STATE"), nullptr);
            // The kept element and state text must pass through unchanged, not be rebuilt from the
            // empty slot.
            EXPECT_EQ (xml->getChildByName ("PLUGIN")->toString(), pluginElement);
            EXPECT_EQ (xml->getChildByName ("STATE")->getStringAttribute ("data"), stateText);
        }

        // The callbacks capture the loop's local counters by reference, so they are cleared before
        // those counters go out of scope.
        processor->onHostedInstanceWillChange = nullptr;
        processor->onStateRestored = nullptr;
    }

    // Another restore replaces what was kept.
    {
        VellmoxProcessor other;
        restore (other, projectBlock);
        // A bare root with no PLUGIN element counts as a project without a plug-in and drops the
        // kept element and state.
        juce::XmlElement noPlugin ("VELLMOX");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (noPlugin, block);
        restore (other, block);
        auto xml = savedXml (other);
        EXPECT_EQ (xml->getChildByName ("PLUGIN"), nullptr);
        EXPECT_EQ (xml->getChildByName ("STATE"), nullptr);
    }

    // So does a plug-in the user loads.
    loadInto (fresh, "VxMono");
    auto reloaded = savedXml (fresh);
    // Loading another plug-in replaces the kept state with that plug-in's own.
    EXPECT_NE (reloaded->getChildByName ("STATE")->getStringAttribute ("data"), stateText);

    // The plug-in installed: the block saved without it brings it back with its state.
    const auto savedWithout = save (hostingAnother);
    // hostingAnother's save still carries the kept project; once the bundle is copied to the saved
    // path, restoring that save loads the plug-in and applies the original mutated values.
    ASSERT_TRUE (fixtureBundle ("VxTestEffect").copyDirectoryTo (laterFolder.getChildFile ("VxTestEffect.vst3")));
    VellmoxProcessor installed;
    restore (installed, savedWithout);
    ASSERT_NE (installed.pluginSlot.instance, nullptr);
    EXPECT_EQ (valuesOf (*installed.pluginSlot.instance), values);
}

TEST (SavedState, RestoreFromAnotherThreadWaitsForTheMessageThread)
{
    VellmoxProcessor source;
    loadInto (source, "VxTestEffect");
    source.mutationEngine.intensity = 0.6f;
    const auto block = save (source);

    VellmoxProcessor processor;
    juce::MemoryBlock savedMeanwhile;
    std::thread host ([&]
    {
        // Called off the message thread, the restore is queued rather than applied.
        restore (processor, block);
        processor.getStateInformation (savedMeanwhile);
    });
    host.join();

    // Not applied yet: a save in between hands back exactly the block it was given.
    EXPECT_EQ (processor.pluginSlot.instance, nullptr);
    // While a restore is pending, a save returns the pending block byte for byte.
    EXPECT_EQ (savedMeanwhile, block);

    // The queued restore runs once the message loop turns; waiting for the instance shows that it
    // was applied.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor.pluginSlot.instance != nullptr; }));
    EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.6f);

    // Applied: the save describes the processor again.
    auto xml = savedXml (processor);
    EXPECT_NE (xml->getChildByName ("PLUGIN"), nullptr);
}

TEST (SavedState, PostedRestoresApplyInOrderAndNotAfterTheProcessorIsGone)
{
    const auto first = wrap (R"(<VELLMOX><MUTATION intensity="0.1"/></VELLMOX>)");
    const auto second = wrap (R"(<VELLMOX><MUTATION intensity="0.9"/></VELLMOX>)");

    {
        VellmoxProcessor processor;
        // Two restores posted from another thread, first 0.1, then 0.9.
        std::thread host ([&] { restore (processor, first); restore (processor, second); });
        host.join();
        // One arriving on the message thread now queues behind the posted ones.
        restore (processor, wrap (R"(<VELLMOX><MUTATION intensity="0.5"/></VELLMOX>)"));
        runMessageLoopFor (50);
        // The result is 0.5 only if that restore ran after both posted ones, so posted and
        // message-thread restores apply in arrival order.
        EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.5f);
    }

    auto doomed = std::make_unique<VellmoxProcessor>();
    std::thread host ([&] { restore (*doomed, second); });
    host.join();
    // Destroyed with a restore still queued; the queued call must then do nothing.
    doomed.reset();
    runMessageLoopFor (50); // the queued restore finds no processor (ASan would catch a use after free)
}

TEST (SavedState, IntensityIsLimitedAndLocksAreReadLeniently)
{
    struct Case
    {
        const char* xml;
        float intensity;
        std::set<int> locks;
    };

    // Expected: intensity is clamped to 0..1, and a missing or non-finite value gives 0.05. Lock
    // and element names match in any case, an L without i is skipped, duplicates merge, negatives
    // stay, "abc" reads as 0, and only the first MUTATION counts.
    const Case cases[] = {
        { R"(<VELLMOX><MUTATION intensity="1.7"/></VELLMOX>)", 1.0f, {} },
        { R"(<VELLMOX><MUTATION intensity="-0.2"/></VELLMOX>)", 0.0f, {} },
        { R"(<VELLMOX/>)", 0.05f, {} },
        { R"(<VELLMOX><MUTATION intensity="nan"/></VELLMOX>)", 0.05f, {} },
        { R"(<VELLMOX><MUTATION intensity="inf"/></VELLMOX>)", 0.05f, {} },
        { R"(<VELLMOX><MUTATION intensity="-inf"/></VELLMOX>)", 0.05f, {} },
        { R"(<VELLMOX><MUTATION intensity="0.3"><L/><L i="4"/><L i="4"/><l i="9"/><L i="-3"/></MUTATION></VELLMOX>)", 0.3f, { -3, 4, 9 } },
        { R"(<VELLMOX><mutation intensity="0.4"><L i="abc"/></mutation></VELLMOX>)", 0.4f, { 0 } },
        { R"(<VELLMOX><MUTATION intensity="0.2"><L i="1"/></MUTATION><MUTATION intensity="0.9"><L i="2"/></MUTATION></VELLMOX>)", 0.2f, { 1 } },
    };

    for (const auto& c : cases)
    {
        VellmoxProcessor processor;
        // The pre-set lock shows that each restore replaces the locks, even when the document has
        // none.
        processor.mutationEngine.lockedIndices = { 77 };
        restore (processor, wrap (c.xml));
        EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, c.intensity) << c.xml;
        EXPECT_EQ (processor.mutationEngine.lockedIndices, c.locks) << c.xml;
    }

    VellmoxProcessor processor;
    // The UI element is matched in lower case too, and its colour text reads back to 0xFF2A1742.
    restore (processor, wrap (R"(<VELLMOX><ui colour="-14018750" w="10" h="20"/></VELLMOX>)"));
    EXPECT_EQ (processor.editorWidth, 10);
    EXPECT_EQ ((juce::uint32) processor.backgroundColour, 0xFF2A1742u);
}

// Every malformed block leaves a working processor, and the ignored ones change nothing at all.
TEST (SavedState, MalformedBlocksNeverBreakTheProcessor)
{
    // A fixed seed gives the same random bytes on every run.
    juce::Random random (99);
    juce::MemoryBlock randomBytes (4096);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    const auto valid = wrap (R"(<VELLMOX><MUTATION intensity="0.3"/></VELLMOX>)");
    // Keeps the 8-byte header and 4 bytes of text, so the stated length runs past the end of the
    // block.
    const auto truncated = juce::MemoryBlock (valid.getData(), 12);
    juce::MemoryBlock lyingLength = valid;
    // The length is stored little-endian in bytes 4 to 7; with 0x7f as the top byte, it claims far
    // more text than the block holds. This case is not expected to be ignored, only to leave the
    // processor working.
    static_cast<juce::uint8*> (lyingLength.getData())[4] = 0xff;
    static_cast<juce::uint8*> (lyingLength.getData())[7] = 0x7f;

    // 200000 nested opening root tags with no closing tags.
    const auto deep = juce::String::repeatedString ("<VELLMOX>", 200000);

    const auto plugin = pluginXml ("VxTestEffect");
    auto relative = describeUserFixture ("VxTestEffect");
    // A bare file name instead of a full path; the case expects no plug-in to be hosted
    // afterwards.
    relative.fileOrIdentifier = "VxTestEffect.vst3";
    const auto relativeXml = relative.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        bool ignored;          // nothing at all changes
        bool expectPlugin;     // the fixture is hosted afterwards
    };

    // In the base-64 cases the plug-in is still expected to load, even though its state cannot be
    // decoded.
    const Case cases[] = {
        { "random bytes", randomBytes, true, false },
        { "empty", juce::MemoryBlock(), true, false },
        { "truncated wrapper", truncated, true, false },
        { "length beyond the block", lyingLength, false, false },
        { "not xml", wrap ("this is not xml at all <<<"), true, false },
        { "recursive entity", wrap (R"(<!DOCTYPE x [<!ENTITY a "&a;">]><VELLMOX>&a;</VELLMOX>)"), true, false },
        { "entity bomb", wrap (R"(<!DOCTYPE x [<!ENTITY a "&xa;">]><x>&a;</x>)"), true, false },
        { "deep nesting", wrap (deep), true, false },
        { "root in lower case", wrap (R"(<vellmox><MUTATION intensity="0.3"/></vellmox>)"), true, false },
        { "xml without wrapper", juce::MemoryBlock ("<VELLMOX/>", 10), true, false },
        { "base-64 count -1", wrap ("<VELLMOX>" + plugin + R"(<STATE data="-1."/></VELLMOX>)"), false, true },
        { "base-64 count 2000000000", wrap ("<VELLMOX>" + plugin + R"(<STATE data="2000000000.abc"/></VELLMOX>)"), false, true },
        { "base-64 garbage", wrap ("<VELLMOX>" + plugin + R"(<STATE data="nonsense!"/></VELLMOX>)"), false, true },
        { "base-64 short count", wrap ("<VELLMOX>" + plugin + R"(<STATE data="3.AAAAAAAAAAAAAAAAAAAAAA"/></VELLMOX>)"), false, true },
        { "relative plug-in path", wrap ("<VELLMOX>" + relativeXml + "</VELLMOX>"), false, false },
        { "plug-in element without attributes", wrap ("<VELLMOX><PLUGIN/></VELLMOX>"), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VellmoxProcessor processor;
        // Non-default values, so an ignored block can be told apart from one that reset them.
        processor.mutationEngine.intensity = 0.42f;
        processor.mutationEngine.lockedIndices = { 5 };
        processor.backgroundColour = 123;
        int refreshed = 0;
        processor.onStateRestored = [&] { ++refreshed; };

        restore (processor, c.block);

        if (c.ignored)
        {
            EXPECT_EQ (refreshed, 0);
            EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.42f);
            EXPECT_EQ (processor.mutationEngine.lockedIndices, std::set<int> { 5 });
            EXPECT_EQ (processor.backgroundColour, 123);
        }

        // Holds for every case, ignored or not.
        EXPECT_EQ (processor.pluginSlot.instance != nullptr, c.expectPlugin);
        expectWorking (processor);
    }
}

TEST (SavedState, UndecodableStateKeepsThePluginsFreshState)
{
    VellmoxProcessor reference;
    loadInto (reference, "VxTestEffect");
    const auto fresh = valuesOf (*reference.pluginSlot.instance);

    VellmoxProcessor processor;
    // The count 99 claims far more bytes than "AAAA" carries, so decoding fails and the plug-in
    // keeps the values it loads with.
    restore (processor, wrap ("<VELLMOX>" + pluginXml ("VxTestEffect") + R"(<STATE data="99.AAAA"/></VELLMOX>)"));
    ASSERT_NE (processor.pluginSlot.instance, nullptr);
    EXPECT_EQ (valuesOf (*processor.pluginSlot.instance), fresh);
}

TEST (SafeXml, FrameworkBase64CountMustMatchItsText)
{
    juce::MemoryBlock data ("hello, world", 12);
    const auto encoded = data.toBase64Encoding();

    struct Case
    {
        juce::String text;
        bool decodes;
    };

    // The encoding is a byte count, a dot, then the text. Each failing case breaks one part of it:
    // the sign, the size, an extra or a missing character, a space before the dot, no dot, no text
    // at all, or a character outside the alphabet.
    const Case cases[] = {
        { encoded, true },
        { "0.", true },
        { "-1.", false },
        { "2000000000.abc", false },
        { "12." + encoded.fromFirstOccurrenceOf (".", false, false) + "A", false },
        { "13." + encoded.fromFirstOccurrenceOf (".", false, false), false },
        { "12 ." + encoded.fromFirstOccurrenceOf (".", false, false), false },
        { "no dot", false },
        { "", false },
        { "4.AA*A", false },
    };

    for (const auto& c : cases)
    {
        // A failed decode must leave the destination as it was.
        juce::MemoryBlock result ("untouched", 9);
        EXPECT_EQ (vellmox::decodeFrameworkBase64 (c.text, result), c.decodes) << c.text;

        if (c.text == encoded)
            EXPECT_EQ (result, data);
        else if (! c.decodes)
            EXPECT_EQ (result, juce::MemoryBlock ("untouched", 9)) << c.text;
    }
}

TEST (SafeXml, RefusesDoctypesAndDeepNestingButReadsOrdinaryDocuments)
{
    // Any DOCTYPE is refused, whatever its case, and so is nesting 100000 levels deep.
    EXPECT_EQ (vellmox::parseXmlSafely (R"(<!DOCTYPE x [<!ENTITY a "&xa;">]><x>&a;</x>)", vellmox::otherXmlLimits), nullptr);
    EXPECT_EQ (vellmox::parseXmlSafely (R"(<?xml version="1.0"?><!doctype x><x/>)", vellmox::otherXmlLimits), nullptr);
    EXPECT_EQ (vellmox::parseXmlSafely (juce::String::repeatedString ("<a>", 100000), vellmox::otherXmlLimits), nullptr);

    // Tags inside a comment, an attribute value or CDATA must neither count toward nesting nor
    // break the parse.
    auto ordinary = vellmox::parseXmlSafely (R"(<?xml version="1.0"?><!-- <a><a> --><ROOT a="x>y"><![CDATA[<b><b>]]><C/><D></D></ROOT>)", vellmox::otherXmlLimits);
    ASSERT_NE (ordinary, nullptr);
    EXPECT_EQ (ordinary->getTagName(), "ROOT");
    EXPECT_NE (ordinary->getChildByName ("C"), nullptr);
    EXPECT_NE (ordinary->getChildByName ("D"), nullptr);

    // Nesting 100 levels deep stays within the limit.
    juce::String nested;
    for (int i = 0; i < 100; ++i) nested << "<a>";
    for (int i = 0; i < 100; ++i) nested << "</a>";
    EXPECT_NE (vellmox::parseXmlSafely (nested, vellmox::otherXmlLimits), nullptr);
}

namespace
{
// A hosted instance whose own state is larger than any block the reader takes.
class HugeStateInstance : public vellmox::test::ParameterOnlyInstance
{
public:
    void getStateInformation (juce::MemoryBlock& destination) override
    {
        // 200 << 20 is 209715200 bytes, zero-filled.
        destination.setSize ((size_t) 200 << 20, true);
    }
};

// Builds {0, 1, ..., count - 1}; because the values rise, passing end() as the insertion hint
// keeps each insert cheap.
std::set<int> firstIndices (size_t count)
{
    std::set<int> indices;

    for (size_t i = 0; i < count; ++i)
        indices.insert (indices.end(), (int) i);

    return indices;
}
} // namespace

TEST (SavedState, StateOf160000LocksComesBackWhole)
{
    VellmoxProcessor original;
    loadInto (original, "VxTestEffect");
    // All 160000 locks are expected to survive the round trip.
    original.mutationEngine.lockedIndices = firstIndices (160000);
    original.mutationEngine.intensity = 0.4f;

    VellmoxProcessor restored;
    restore (restored, save (original));

    // The plug-in still loads alongside a lock list this large.
    ASSERT_NE (restored.pluginSlot.instance, nullptr);
    EXPECT_EQ (restored.mutationEngine.lockedIndices, original.mutationEngine.lockedIndices);
    EXPECT_FLOAT_EQ (restored.mutationEngine.intensity, 0.4f);
}

TEST (SavedState, FloodOfLocksDropsOnlyTheExcess)
{
    VellmoxProcessor original;
    loadInto (original, "VxTestEffect");
    original.mutationEngine.intensity = 0.25f;
    original.mutationEngine.mutate (original.pluginSlot.instance.get());
    const auto values = valuesOf (*original.pluginSlot.instance);
    auto saved = savedXml (original);

    // The locks come first, so that the plug-in, its state and the settings follow the flood;
    // the lock past the bound carries a subtree of its own.
    juce::XmlElement flooded ("VELLMOX");
    {
        vellmox::XmlChildAppender children (flooded);
        auto* mutation = children.addNew ("MUTATION");
        mutation->setAttribute ("intensity", 0.3);
        vellmox::XmlChildAppender locks (*mutation);

        // Writes maxXmlListEntries + 1 entries, one past the bound.
        for (size_t i = 0; i <= vellmox::maxXmlListEntries; ++i)
            locks.addNew ("L")->setAttribute ("i", (int) i);

        // One more lock, carrying a child element, so that two lie past the bound.
        locks.addNew ("L")->addChildElement (new juce::XmlElement ("DEEP"));
        locks.finish();

        // Copies of the genuine PLUGIN and STATE, placed after the flood to show that reading
        // carries on past it.
        for (auto* name : { "PLUGIN", "STATE" })
            children.add (std::make_unique<juce::XmlElement> (*saved->getChildByName (name)));

        auto* ui = children.addNew ("UI");
        ui->setAttribute ("colour", -14018750);
        ui->setAttribute ("w", 1100);
        ui->setAttribute ("h", 640);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (flooded, block);
    VellmoxProcessor restored;
    restore (restored, block);

    ASSERT_NE (restored.pluginSlot.instance, nullptr);
    EXPECT_TRUE (restored.hasHostedPlugin);
    EXPECT_EQ (valuesOf (*restored.pluginSlot.instance), values);
    EXPECT_FLOAT_EQ (restored.mutationEngine.intensity, 0.3f);
    // Only indices 0 to maxXmlListEntries - 1 are kept; both entries past the bound are dropped.
    EXPECT_EQ (restored.mutationEngine.lockedIndices, firstIndices (vellmox::maxXmlListEntries));
    EXPECT_EQ ((juce::uint32) restored.backgroundColour, 0xFF2A1742u);
    EXPECT_EQ (restored.editorWidth, 1100);
    EXPECT_EQ (restored.editorHeight, 640);
}

TEST (SavedState, WrittenBlockIsOneTheReaderTakesBackWhole)
{
    // More locks than the reader keeps: the lowest are written, all of them read back.
    VellmoxProcessor processor;
    // Three more than the reader keeps; the save writes only maxXmlListEntries of them.
    processor.mutationEngine.lockedIndices = firstIndices (vellmox::maxXmlListEntries + 3);
    const auto many = save (processor);
    auto xml = vellmox::parseXmlFromBinarySafely (many.getData(), (int) many.getSize(), vellmox::otherXmlLimits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ ((size_t) xml->getChildByName ("MUTATION")->getNumChildElements(), vellmox::maxXmlListEntries);

    // A hosted state too large for the block: left out, the plug-in, locks and settings kept.
    processor.pluginSlot.instance = std::make_unique<HugeStateInstance>();
    processor.hostedDescription = describeUserFixture ("VxTestEffect");
    processor.hasHostedPlugin = true;
    processor.mutationEngine.lockedIndices = { 4, 9 };
    processor.editorWidth = 1100;

    const auto block = save (processor);
    // A block under 1 MiB shows the hosted state was left out rather than written.
    EXPECT_LT (block.getSize(), (size_t) 1 << 20);
    xml = vellmox::parseXmlFromBinarySafely (block.getData(), (int) block.getSize(), vellmox::hostStateXmlLimits);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("STATE"), nullptr);
    ASSERT_NE (xml->getChildByName ("PLUGIN"), nullptr);
    // The locks and the editor width still come through.
    EXPECT_EQ (xml->getChildByName ("MUTATION")->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildByName ("UI")->getIntAttribute ("w"), 1100);
}
