// The list: filters, search, sort order through the header, the count and the scan summary.
#include "tests/editor/browser/BrowserTestSupport.h"

using namespace vellmox::test;

namespace
{
// Seven known plug-ins: four VST3 effects, one VST3 instrument, one CLAP effect and one AudioUnit
// effect. Names and makers mix upper and lower case to exercise ordering and search.
class Listing : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        addKnown ({ makeDescription ("ParaEQ", "Zeta Audio"),
                    makeDescription ("beta Comp", "Acme"),
                    makeDescription ("Alpha Verb", "acme"),
                    makeDescription ("Gate", "Beqo Labs"),
                    makeDescription ("Big Synth", "Acme", "VST3", true),
                    makeDescription ("Clap Delay", "Acme", "CLAP"),
                    makeDescription ("Unit EQ", "Acme", "AudioUnit") });
        openWindow();
    }

    // Clicks the header at an x position, in the header's middle height.
    void clickHeader (int x)
    {
        // Calling moveAway first keeps successive header clicks from being read as a double-click.
        moveAway (content().header);
        click (content().header, { x, 11 });
    }
};
} // namespace

TEST_F (Listing, ListsEffectsOfTheShownFormatsOnly)
{
    auto& c = content();
    // The default view shows VST3 effects only, sorted by name ignoring case, so "Alpha Verb"
    // comes before "beta Comp".
    EXPECT_EQ (rowNames (c), juce::StringArray ({ "Alpha Verb", "beta Comp", "Gate", "ParaEQ" }));
    EXPECT_EQ (c.countLabel.getText(), "4 plugins");

    struct Case { bool vst3, au, clap; juce::StringArray expected; };
    // The AudioUnit plug-in follows the au switch. With all three switches off the list is empty,
    // because refreshing does not turn VST3 back on the way reading the state file does.
    const Case cases[] = {
        { false, false, false, {} },
        { false, false, true, { "Clap Delay" } },
        { false, true, false, { "Unit EQ" } },
        { true, true, true, { "Alpha Verb", "beta Comp", "Clap Delay", "Gate", "ParaEQ", "Unit EQ" } },
    };

    for (auto& k : cases)
    {
        c.vst3Toggle.setToggleState (k.vst3, juce::dontSendNotification);
        c.auToggle.setToggleState (k.au, juce::dontSendNotification);
        c.clapToggle.setToggleState (k.clap, juce::dontSendNotification);
        c.refreshList();
        EXPECT_EQ (rowNames (c), k.expected) << k.vst3 << k.au << k.clap;
    }

    // Instruments stay out whatever the type switches hold.
    c.instrumentsToggle.setToggleState (true, juce::dontSendNotification);
    c.refreshList();
    EXPECT_FALSE (rowNames (c).contains ("Big Synth"));
    // The count stays 6, from the last case's formats, because the instrument is left out.
    EXPECT_EQ (c.countLabel.getText(), "6 plugins");
}

TEST_F (Listing, SearchMatchesNameOrDeveloperInAnyCase)
{
    struct Case { const char* text; juce::StringArray expected; const char* count; };
    // The search text is trimmed and compared ignoring case. A text of blanks only lists
    // everything, and a single match reads "1 plugin".
    const Case cases[] = {
        { "  EQ ", { "Gate", "ParaEQ" }, "2 plugins" },   // "Beqo Labs" by developer
        { "ACME", { "Alpha Verb", "beta Comp" }, "2 plugins" },
        { "verb", { "Alpha Verb" }, "1 plugin" },
        { "nothing like it", {}, "0 plugins" },
        { "   ", { "Alpha Verb", "beta Comp", "Gate", "ParaEQ" }, "4 plugins" },
    };

    for (auto& k : cases)
    {
        search (k.text);
        EXPECT_EQ (rowNames (content()), k.expected) << k.text;
        EXPECT_EQ (content().countLabel.getText(), k.count) << k.text;
    }
}

TEST_F (Listing, HeaderClicksSortAndReverseWithTiesByName)
{
    auto& c = content();
    // A second "Alpha Verb" by another maker gives the name column a tie.
    addKnown ({ makeDescription ("Alpha Verb", "Acme2") });
    c.refreshList();
    const int w = c.header.getWidth();

    struct Step { int x; int column; bool reverse; juce::StringArray expected; };
    // Positions count from the right edge: w - 312 is the first x in column 1, while w - 313 and 0
    // lie in column 0. Clicking the sorted column reverses it, and clicking another column starts
    // ascending. Makers "acme" and "Acme" compare equal and fall back to the name. Reversing turns
    // the whole order around, ties included.
    const Step steps[] = {
        { w - 312, 1, false, { "Alpha Verb", "beta Comp", "Alpha Verb", "Gate", "ParaEQ" } },
        { w - 1, 1, true, { "ParaEQ", "Gate", "Alpha Verb", "beta Comp", "Alpha Verb" } },
        { w - 313, 0, false, { "Alpha Verb", "Alpha Verb", "beta Comp", "Gate", "ParaEQ" } },
        { 0, 0, true, { "ParaEQ", "Gate", "beta Comp", "Alpha Verb", "Alpha Verb" } },
    };

    for (auto& step : steps)
    {
        clickHeader (step.x);
        EXPECT_EQ (c.header.sortColumn, step.column) << step.x;
        EXPECT_EQ (c.header.sortReverse, step.reverse) << step.x;
        EXPECT_EQ (rowNames (c), step.expected) << step.x;
    }

    // The developers tie-broken by name: "Acme"/"acme" compare equal.
    clickHeader (w - 200);
    juce::StringArray makers;

    for (auto& d : c.rows)
        makers.add (d.manufacturerName);

    // "acme" comes before "Acme" because its plug-in, Alpha Verb, sorts first by name.
    EXPECT_EQ (makers, juce::StringArray ({ "acme", "Acme", "Acme2", "Beqo Labs", "Zeta Audio" }));

    // Every click wrote the file.
    auto xml = juce::parseXML (c.getBrowserStateFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("sortCol"), 1);
    EXPECT_EQ (xml->getIntAttribute ("sortRev"), 0);
}

TEST_F (Listing, DisabledHeaderIgnoresClicks)
{
    auto& c = content();
    int calls = 0;
    c.header.onSortChanged = [&] { ++calls; };
    c.header.setEnabled (false);
    // mouseUp is called straight on the disabled header at x 500, and neither the callback nor the
    // sort may change.
    c.header.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 500.0f, 11.0f }, {},
                                        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c.header, &c.header, juce::Time::getCurrentTime(),
                                        { 500.0f, 11.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (c.header.sortColumn, 0);
    EXPECT_FALSE (c.header.sortReverse);
}

TEST (ScanSummary, CountsInWords)
{
    struct Case { ScanCounters counters; const char* expected; };
    // Builds counters from positional values, in the order the cases list them.
    auto counters = [] (int enumerated, int effects, int instruments, int empty, int startFailed)
    {
        ScanCounters c;
        c.enumerated = enumerated;
        c.effects = effects;
        c.instruments = instruments;
        c.empty = empty;
        c.startFailed = startFailed;
        return c;
    };

    // Singular forms appear for a count of 1, and the second line's total is the effects count. A
    // third paragraph appears when empty and startFailed add up to more than zero and shows their
    // sum, 1 + 2 = 3 in the last case. It is absent when both are zero.
    const Case cases[] = {
        { counters (0, 0, 0, 0, 0), "Scanned 0 plugins.\n0 effects available (0 fx, 0 instr)." },
        { counters (1, 1, 0, 0, 0), "Scanned 1 plugin.\n1 effect available (1 fx, 0 instr)." },
        { counters (3, 1, 1, 1, 0), "Scanned 3 plugins.\n1 effect available (1 fx, 1 instr).\n\n1 plugin could not be "
                                    "scanned (see scan_log.txt in the Vellmox app-support folder)." },
        { counters (9, 4, 2, 1, 2), "Scanned 9 plugins.\n4 effects available (4 fx, 2 instr).\n\n3 plugins could not be "
                                    "scanned (see scan_log.txt in the Vellmox app-support folder)." },
    };

    for (auto& k : cases)
        EXPECT_EQ (buildScanSummary (k.counters), k.expected);
}
