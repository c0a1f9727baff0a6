// Two editors of two instances on one library folder, as several Vellmox FX in one host: what
// one switches or another instance scans is what the other's browser shows, what its RND picks
// and where its presets find their plug-ins, also in a browser that was opened before.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/editor/browser/BrowserTestSupport.h"

using namespace vellmox::test;

namespace
{
// A press and release through the window's peer at the centre of a component, far apart in
// time from the last, so that no two make a double-click.
void clickCentre (juce::Component& target)
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr);

    static juce::int64 clock = juce::Time::currentTimeMillis();
    clock += 1000;
    const auto position = top->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    const auto down = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);
    using Source = juce::MouseInputSource;
    juce::ModifierKeys::currentModifiers = down;
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, down, Source::defaultPressure, Source::defaultOrientation, clock);
    juce::ModifierKeys::currentModifiers = {};
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, {}, Source::defaultPressure, Source::defaultOrientation, clock + 10);
    runMessageLoopFor (20);
}

// The plug-in's editor as a host shows it: its own window on the desktop, where no other
// editor covers its buttons (a press on a covered point reaches nothing).
struct OpenEditor
{
    explicit OpenEditor (VellmoxProcessor& p, juce::Point<int> topLeft = {})
        : editor (std::make_unique<VellmoxEditor> (p))
    {
        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopFor (50);
    }

    ~OpenEditor() { editor.reset(); }

    MainComponent& main() { return *editor->mainComponent; }

    // Load FX pressed: the browser, shown.
    PluginBrowserContent& openBrowser()
    {
        clickCentre (main().loadButton);
        runMessageLoopFor (50);
        EXPECT_NE (main().browserWindow, nullptr);
        EXPECT_TRUE (main().browserWindow->isVisible());
        return *main().browserWindow->content;
    }

    void closeBrowser()
    {
        main().browserWindow->closeButtonPressed();
        runMessageLoopFor (30);
    }

    std::unique_ptr<VellmoxEditor> editor;
};

// What another instance's finished scan leaves: the known list, written whole.
void writeLibrary (std::initializer_list<juce::PluginDescription> descriptions)
{
    juce::AudioPluginFormatManager formats;
    PluginScanDatabase other (formats);

    for (auto& d : descriptions)
        other.knownList.addType (d);

    other.saveKnownPlugins();
}

int rowOf (const PluginBrowserContent& content, const juce::String& name)
{
    return rowNames (content).indexOf (name);
}

// The switch a row shows: on is "Enabled".
bool shownEnabled (PluginBrowserContent& content, const juce::String& name)
{
    auto* button = rowSwitch (content, rowOf (content, name));
    EXPECT_NE (button, nullptr) << name;
    return button != nullptr && button->getToggleState();
}

// Presses a row's switch.
void pressSwitch (PluginBrowserContent& content, const juce::String& name)
{
    auto* button = rowSwitch (content, rowOf (content, name));
    ASSERT_NE (button, nullptr) << name;
    clickCentre (*button);
}

class SharedEditors : public BrowserTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        BrowserTest::SetUp();
    }

    const juce::PluginDescription effect = describeFixture ("VxTestEffect");
    const juce::PluginDescription mono = describeFixture ("VxMono");
};
} // namespace

TEST_F (SharedEditors, ASwitchInOneBrowserIsWhatTheOtherShowsAndPicks)
{
    writeLibrary ({ effect, mono });
    VellmoxProcessor p1, p2;
    OpenEditor one (p1), two (p2, { 200, 420 });

    // Instance 2's browser was opened before, and only hidden since (as Ardour keeps it).
    auto& twoBrowser = two.openBrowser();
    EXPECT_TRUE (shownEnabled (twoBrowser, "VxTestEffect"));
    two.closeBrowser();

    auto& oneBrowser = one.openBrowser();
    ASSERT_EQ (rowNames (oneBrowser), juce::StringArray ({ "VxMono", "VxTestEffect" }));
    pressSwitch (oneBrowser, "VxTestEffect");
    EXPECT_FALSE (shownEnabled (oneBrowser, "VxTestEffect"));
    one.closeBrowser();

    EXPECT_EQ (&two.openBrowser(), &twoBrowser);
    EXPECT_FALSE (shownEnabled (twoBrowser, "VxTestEffect")) << "shown Disabled in the other browser";
    EXPECT_TRUE (shownEnabled (twoBrowser, "VxMono"));
    two.closeBrowser();

    // RND in instance 2 never loads the plug-in disabled in instance 1: pressed again and again,
    // it loads the one left each time, and that is all it would ever pick.
    for (int press = 0; press < 8; ++press)
    {
        SCOPED_TRACE (press);
        two.main().statusLabel.setText ({}, juce::dontSendNotification);
        clickCentre (two.main().randomEffectButton);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return two.main().statusLabel.getText().isNotEmpty(); }, 5000));
        EXPECT_EQ (two.main().statusLabel.getText(), "Loaded: VxMono");
    }

    const auto candidates = MainComponent::randomPickCandidates (two.main().scanDatabase);
    ASSERT_EQ (candidates.size(), 1);
    EXPECT_EQ (candidates[0].name, "VxMono");

    // Switched on again in instance 2: instance 1's browser, reopened, shows it, and neither
    // instance's switch undid the other's.
    two.openBrowser();
    pressSwitch (twoBrowser, "VxTestEffect");
    pressSwitch (twoBrowser, "VxMono");
    two.closeBrowser();
    one.openBrowser();
    EXPECT_TRUE (shownEnabled (oneBrowser, "VxTestEffect"));
    EXPECT_FALSE (shownEnabled (oneBrowser, "VxMono"));
}

TEST_F (SharedEditors, AListAnotherInstanceScannedIsUsedWithoutAScanOfItsOwn)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    ASSERT_TRUE (open.main().scanDatabase.isKnownListEmpty()) << "built on an empty library";

    // Another instance scans meanwhile: this one's browser lists its findings and starts no scan.
    writeLibrary ({ effect });
    auto& browser = open.openBrowser();
    runMessageLoopFor (100);
    EXPECT_TRUE (openAlerts().isEmpty()) << "no scan question";
    EXPECT_FALSE (browser.isScanning());
    EXPECT_EQ (rowNames (browser), juce::StringArray { "VxTestEffect" });
    open.closeBrowser();

    // Its next scan finds more: the same browser, shown again, lists them.
    writeLibrary ({ effect, mono });
    EXPECT_EQ (rowNames (open.openBrowser()), juce::StringArray ({ "VxMono", "VxTestEffect" }));
    open.closeBrowser();

    // A preset finds its plug-in in the list as it is now.
    const auto quad = describeFixture ("VxQuad");
    writeLibrary ({ effect, mono, quad });
    PresetManager::Preset preset;
    preset.name = "Quad Preset";
    preset.category = "Dev";
    preset.pluginPath = quad.fileOrIdentifier;
    preset.pluginClass = quad.name;
    preset.pluginClassUid = quad.uniqueId;
    open.main().applyPreset (preset);
    runMessageLoopFor (50);
    EXPECT_TRUE (openAlerts().isEmpty()) << "found: no warning";
    ASSERT_NE (processor.pluginSlot.instance, nullptr);
    EXPECT_EQ (processor.pluginSlot.instance->getName(), "VxQuad");
}
