// browser_state.xml: what is written, what is read back, and files that are not what they seem.
#include "tests/common/HangGuard.h"
#include "tests/editor/browser/BrowserTestSupport.h"

using namespace vellmox::test;

namespace
{
// SetUp in BrowserTest deletes the library folder, so browser_state.xml exists only where a test
// writes it or a content saves it.
class BrowserState : public BrowserTest
{
protected:
    juce::File stateFile() { return libraryFolder().getChildFile ("browser_state.xml"); }

    void writeState (const juce::String& text)
    {
        // The folder has to be created first, because SetUp removed it.
        ASSERT_TRUE (libraryFolder().createDirectory().wasOk());
        ASSERT_TRUE (stateFile().replaceWithText (text));
    }

    // The fields follow the order seen() fills them in: vst3, au, clap, instruments, effects, sort
    // column, reverse. The brace lists in the tests follow the same order.
    struct Seen { bool vst3, au, clap, instruments, effects; int column; bool reverse; };

    static Seen seen (PluginBrowserContent& c)
    {
        return { c.vst3Toggle.getToggleState(), c.auToggle.getToggleState(), c.clapToggle.getToggleState(),
                 c.instrumentsToggle.getToggleState(), c.effectsToggle.getToggleState(),
                 c.header.sortColumn, c.header.sortReverse };
    }

    static void expectSeen (const Seen& s, const Seen& e, const juce::String& what)
    {
        EXPECT_EQ (s.vst3, e.vst3) << what;
        EXPECT_EQ (s.au, e.au) << what;
        EXPECT_EQ (s.clap, e.clap) << what;
        EXPECT_EQ (s.instruments, e.instruments) << what;
        EXPECT_EQ (s.effects, e.effects) << what;
        EXPECT_EQ (s.column, e.column) << what;
        EXPECT_EQ (s.reverse, e.reverse) << what;
    }
};

const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
} // namespace

TEST_F (BrowserState, DefaultsWithoutAFile)
{
    PluginBrowserContent c (&db);
    // With no file, VST3 and effects are on, AU, CLAP and instruments are off, and the sort is
    // column 0 ascending.
    expectSeen (seen (c), { true, false, false, false, true, 0, false }, "no file");
    EXPECT_FALSE (stateFile().exists()) << "reading writes nothing";
    EXPECT_FALSE (c.auToggle.isVisible());
    EXPECT_FALSE (c.clapToggle.isVisible());
    EXPECT_TRUE (c.vst3Toggle.isVisible());
    EXPECT_EQ (c.typeLabel.getParentComponent(), nullptr);
}

TEST_F (BrowserState, RoundTripThroughTheSwitchesAndTheHeader)
{
    addKnown ({ makeDescription ("One", "Maker") });
    openWindow();
    auto& c = content();
    // These two are set without notification, so they reach the file only through a later save,
    // here one caused by the header or VST3 clicks.
    c.auToggle.setToggleState (true, juce::dontSendNotification);
    c.instrumentsToggle.setToggleState (true, juce::dontSendNotification);
    // Both clicks fall in column 1: the first selects it ascending and the second reverses it.
    click (c.header, { c.header.getWidth() - 100, 11 });
    moveAway (c.header);
    click (c.header, { c.header.getWidth() - 100, 11 });
    moveAway (c.header);
    click (c.vst3Toggle, { 10, 10 });
    runMessageLoopFor (30);
    EXPECT_FALSE (c.vst3Toggle.getToggleState());

    const auto written = stateFile().loadFileAsString();
    EXPECT_TRUE (written.startsWith (declaration)) << written;
    const auto xml = juce::parseXML (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrowserState");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    juce::StringArray attributes;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));

    // Booleans are written as 0 or 1, in this attribute order, all on the one root element.
    EXPECT_EQ (attributes, juce::StringArray ({ "vst3=0", "au=1", "clap=0", "showInstr=1", "showFx=1", "sortCol=1", "sortRev=1" }));

    // A new content reads the file when it is constructed, without a window.
    PluginBrowserContent again (&db);
    expectSeen (seen (again), { false, true, false, true, true, 1, true }, "read back");
}

TEST_F (BrowserState, OddAndHostileFiles)
{
    const Seen defaults { true, false, false, false, true, 0, false };
    struct Case { const char* what; juce::String text; Seen expected; };
    // A wrong root name or case, text that is not XML, or a self-referring entity makes the whole
    // file count as absent. Inside an accepted root, a missing attribute means on for vst3, au,
    // instruments and effects, off for clap, and column 0 ascending. A file with all three formats
    // off turns VST3 back on.
    const Case cases[] = {
        { "not XML", "this is no XML", defaults },
        { "another root", "<Other vst3=\"0\" sortCol=\"1\"/>", defaults },
        { "root in another case", "<browserstate vst3=\"0\" sortCol=\"1\"/>", defaults },
        { "entity declarations", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><BrowserState vst3=\"0\" sortCol=\"1\">&a;</BrowserState>", defaults },
        { "empty root", "<BrowserState/>", { true, true, false, true, true, 0, false } },
        { "all formats off", "<BrowserState vst3=\"0\" au=\"0\" clap=\"0\"/>", { true, false, false, true, true, 0, false } },
        { "words for booleans", "<BrowserState vst3=\"yes\" au=\" true\" showInstr=\"no\" showFx=\"False\" sortRev=\"T\"/>",
          { true, true, false, false, false, 0, true } },
        { "sortCol 2", "<BrowserState sortCol=\"2\"/>", { true, true, false, true, true, 0, false } },
        { "sortCol padded", "<BrowserState sortCol=\"  0001x\"/>", { true, true, false, true, true, 1, false } },
        { "sortCol 10", "<BrowserState sortCol=\"10\"/>", { true, true, false, true, true, 0, false } },
        { "sortCol -1", "<BrowserState sortCol=\"-1\"/>", { true, true, false, true, true, 0, false } },
        { "sortCol at the 32-bit limit", "<BrowserState sortCol=\"-2147483648\" sortRev=\"1\"/>", { true, true, false, true, true, 0, true } },
        { "sortCol that wraps to 1", "<BrowserState sortCol=\"4294967297\"/>", { true, true, false, true, true, 0, false } },
        { "sortCol of many digits", "<BrowserState sortCol=\"" + juce::String::repeatedString ("9", 400) + "\"/>",
          { true, true, false, true, true, 0, false } },
    };

    // A boolean is true when its first non-blank character is 1, t, T, y or Y. sortCol keeps only
    // 0 or 1, even when padded. Any other value, including one that a 32-bit wrap would make 1,
    // gives 0 and leaves sortRev as written.
    for (auto& k : cases)
    {
        // Each case overwrites the file and reads it into a fresh content, so nothing carries over
        // from the previous case.
        writeState (k.text);
        PluginBrowserContent c (&db);
        expectSeen (seen (c), k.expected, k.what);
    }
}

TEST_F (BrowserState, FailedWriteIsIgnored)
{
    // The library folder is a plain file: nothing can be created below it.
    ASSERT_TRUE (libraryFolder().replaceWithText ("in the way"));
    PluginBrowserContent c (&db);
    c.header.sortColumn = 1;
    c.saveBrowserState();
    // The save fails without disturbing the file that blocks it.
    EXPECT_TRUE (libraryFolder().existsAsFile());
    // Removed so that the plain file does not outlive the test at the folder's path.
    libraryFolder().deleteFile();
}

// A pipe in the file's place reads as no file, without waiting; the next write replaces it.
TEST_F (BrowserState, PipeInPlaceOfTheFileNeverBlocks)
{
    makePipe (stateFile());

    {
        // The guard covers the read in the constructor and the save, the two steps that touch the
        // pipe.
        HangGuard guard ({ stateFile() });
        PluginBrowserContent c (&db);
        expectSeen (seen (c), { true, false, false, false, true, 0, false }, "pipe");
        c.header.sortColumn = 1;
        // The save puts a regular file in the pipe's place, and the checks below read that file.
        c.saveBrowserState();
    }

    EXPECT_TRUE (stateFile().loadFileAsString().contains ("sortCol=\"1\""));
    PluginBrowserContent again (&db);
    EXPECT_EQ (again.header.sortColumn, 1);
}
