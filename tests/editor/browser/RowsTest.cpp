// What the rows and the header draw: badges, fading of disabled plug-ins, row backgrounds,
// names cut at their column; and one snapshot of the whole window.
#include "tests/editor/browser/BrowserTestSupport.h"

using namespace vellmox::test;

namespace
{
class Rows : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        addKnown ({ makeDescription ("Even Effect", "Maker One"),
                    makeDescription ("Odd Effect", "Maker Two"),
                    makeDescription ("Quiet Effect", "Maker Three"),
                    makeDescription (juce::String::repeatedString ("Very Long Name ", 30), ""),
                    makeDescription ("Unit Thing", "Apple Maker", "AudioUnit"),
                    makeDescription ("Clap Thing", "Free Maker", "CLAP") });
        for (auto& d : db.knownList.getTypes())
            if (d.name == "Quiet Effect")
                db.setDisabled (d, true);

        openWindow();
        content().auToggle.setToggleState (true, juce::dontSendNotification);
        content().clapToggle.setToggleState (true, juce::dontSendNotification);
        content().refreshList();
        // Listed by name: Clap, Even, Odd, Quiet, Unit, Very Long.
        ASSERT_EQ (rowNames (content())[3], "Quiet Effect");
    }

    juce::Image snapshot (int row)
    {
        auto* c = rowComponent (content(), row);
        EXPECT_NE (c, nullptr);
        return c == nullptr ? juce::Image() : c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
    }

    static juce::Colour background() { return MonoLookAndFeel::getInstance().getThemeBackgroundColour(); }

    static bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The brightest pixel of a region, by perceived brightness.
    static float brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        float best = 0.0f;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness());

        return best;
    }
};
} // namespace

TEST_F (Rows, BadgesShowTypeAndFormat)
{
    content().rows.add (makeDescription ("Instrument Row", "Synth Maker", "VST3", true));
    content().listBox.updateContent();

    struct Case { int row; juce::uint32 typeColour, formatColour; };
    const Case cases[] = {
        { 0, 0xFF2299AA, 0xFFAA6633 },   // CLAP: its own name on brown
        { 1, 0xFF2299AA, 0xFF3A7AFF },   // VST3 on blue
        { 4, 0xFF2299AA, 0xFF3AAA55 },   // AudioUnit, "AU" on green
        { 6, 0xFF8855CC, 0xFF3A7AFF },   // an instrument on purple
    };

    for (auto& k : cases)
    {
        const auto image = snapshot (k.row);
        const int w = image.getWidth();
        const int y = (image.getHeight() - 14) / 2 + 7;
        const auto rowBackground = k.row % 2 != 0 ? background().darker (0.04f) : background();
        EXPECT_TRUE (near (image.getPixelAt (w - 170 + 2, y), rowBackground.overlaidWith (juce::Colour (k.typeColour).withAlpha (0.65f))))
            << k.row << " " << image.getPixelAt (w - 170 + 2, y).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (w - 128 + 2, y), rowBackground.overlaidWith (juce::Colour (k.formatColour).withAlpha (0.65f))))
            << k.row << " " << image.getPixelAt (w - 128 + 2, y).toDisplayString (true);
    }
}

TEST_F (Rows, DisabledRowsFadeAndBackgroundsAlternate)
{
    const auto even = snapshot (2), odd = snapshot (1), disabled = snapshot (3);   // Odd Effect, Even Effect, Quiet Effect
    const int w = even.getWidth();

    EXPECT_TRUE (near (even.getPixelAt (2, 1), background(), 1));
    EXPECT_TRUE (near (odd.getPixelAt (2, 1), background().darker (0.04f), 1));

    const juce::Rectangle<int> nameArea (8, 0, 80, 24);
    EXPECT_LT (brightest (disabled, nameArea), brightest (odd, nameArea) * 0.75f);

    const auto disabledBadge = disabled.getPixelAt (w - 170 + 2, 12);
    EXPECT_TRUE (near (disabledBadge, background().darker (0.04f).overlaidWith (juce::Colour (0xFF2299AA).withAlpha (0.2275f))))
        << disabledBadge.toDisplayString (true);

    // The switch of a disabled plug-in reads in orange, an enabled one's does not.
    auto orangePixels = [w] (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = w - 78; x < w; ++x)
                if (near (image.getPixelAt (x, y), juce::Colour (0xFFE8A040), 40))
                    ++count;

        return count;
    };

    EXPECT_GT (orangePixels (disabled), 5);
    EXPECT_EQ (orangePixels (even), 0);
    EXPECT_FALSE (rowSwitch (content(), 3)->getToggleState());
    EXPECT_TRUE (rowSwitch (content(), 2)->getToggleState());

    // A selected row stands out whatever its number.
    content().listBox.selectRow (1);
    runMessageLoopFor (20);
    EXPECT_TRUE (near (snapshot (1).getPixelAt (2, 1), background().contrasting (0.15f), 1));
}

TEST_F (Rows, LongNameStopsBeforeTheDeveloperColumn)
{
    const auto image = snapshot (5);
    const int w = image.getWidth();
    EXPECT_GT (brightest (image, { 8, 0, 100, 24 }), 0.5f) << "the name is drawn";

    // From the end of the name column to the badges there is nothing but the row's background.
    for (int x = w - 316; x < w - 170; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            ASSERT_TRUE (near (image.getPixelAt (x, y), background().darker (0.04f), 1)) << x << "," << y;
}

TEST_F (Rows, HeaderMarksTheSortColumn)
{
    auto& header = content().header;
    auto image = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    const int w = image.getWidth();
    const float ax = (float) (8 + w - 324 - 10);

    // The triangle under "Plugin" points up: its tip row is narrower than its base row.
    // The header is mostly transparent: look at it over black.
    auto lit = [&image] (int x, int y) { return juce::Colours::black.overlaidWith (image.getPixelAt (x, y)).getPerceivedBrightness() > 0.45f; };
    EXPECT_TRUE (lit ((int) ax, 12));
    EXPECT_FALSE (lit ((int) ax + 3, 8));
    EXPECT_TRUE (lit ((int) ax + 2, 14));
    EXPECT_FALSE (lit (w - 312 + 140 - 10, 11)) << "no triangle on the inactive column";

    header.sortReverse = true;
    image = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (lit ((int) ax + 2, 8));
    EXPECT_FALSE (lit ((int) ax + 3, 14));
}

TEST_F (Rows, WindowSnapshot)
{
    content().listBox.selectRow (1);
    content().searchBox.setText ("", false);
    runMessageLoopFor (50);
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELLMOX_SNAPSHOT_DIR", {});
    const auto file = folder.isNotEmpty() ? juce::File (folder).getChildFile ("plugin-browser.png")
                                          : makeTempFolder ("snapshot").getChildFile ("plugin-browser.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    EXPECT_EQ (image.getWidth(), 640);
}
