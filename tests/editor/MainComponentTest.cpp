// The editor with real fixture plug-ins hosted: opening, loading, the dice, undo and redo, the
// random pick, saves and restores, and two editors side by side. Presses go through the
// window's peer.
#include "editor/MainComponent.h"
#include "editor/VellmoxEditor.h"
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/common/UserPluginFolder.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace vellmox::test;

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// The plug-in's editor as a host shows it: its own window on the desktop.
struct OpenEditor
{
    // Builds the editor over the given processor and opens it as a temporary desktop window, as a
    // host would. It then runs the message loop briefly, so that work posted to the message thread
    // while opening has run before the test reads sizes, status or the hosted editor.
    explicit OpenEditor (VellmoxProcessor& p) : editor (std::make_unique<VellmoxEditor> (p))
    {
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runMessageLoopFor (50);
    }

    // Deleting the editor takes the hosted editor's native window down before its own.
    ~OpenEditor() { editor.reset(); }

    // Reaches the editor's main component through the owned editor, so it is valid only while the
    // editor is alive.
    MainComponent& main() { return *editor->mainComponent; }

    std::unique_ptr<VellmoxEditor> editor;
};

// Tests compare this label's text as exact strings, including the double space before a bracketed
// name.
juce::String statusOf (MainComponent& m) { return m.statusLabel.getText(); }

// Serialises the processor's state the way a host saves it and decodes it with JUCE's binary XML
// reader. The result is null when the block does not hold state in that form.
std::unique_ptr<juce::XmlElement> savedState (VellmoxProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Collects the "i" attribute of each L element under MUTATION in the saved state. It returns an
// empty set when the state or the MUTATION element is absent, and a repeated index counts once.
std::set<int> savedLocks (VellmoxProcessor& p)
{
    std::set<int> locks;

    if (auto xml = savedState (p))
        if (auto* mutation = xml->getChildByName ("MUTATION"))
            for (auto* l : mutation->getChildWithTagNameIterator ("L"))
                locks.insert (l->getIntAttribute ("i"));

    return locks;
}

// Counts positions whose floats differ exactly, over the shorter of the two lengths. For example,
// {0.1, 0.2, 0.3} against {0.1, 0.5} gives 1, and the third value is never looked at.
int countChanged (const std::vector<float>& a, const std::vector<float>& b)
{
    int n = 0;

    for (size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        n += a[i] != b[i] ? 1 : 0;

    return n;
}

// Hosts a fixture straight through the plug-in slot, with no editor involved. It then sets the
// description and the hosted flag by hand, so that an editor opened afterwards finds a plug-in
// already in place.
void hostDirectly (VellmoxProcessor& p, const juce::String& fixture)
{
    juce::String error;
    const auto description = describeFixture (fixture);
    ASSERT_TRUE (p.pluginSlot.loadFromDescription (description, error)) << error;
    p.hostedDescription = description;
    p.hasHostedPlugin = true;
}

// Gives VxTestEffect's description a new name and a file path in the user plug-in folder. The
// tests use it as a known plug-in that fails to load.
juce::PluginDescription missingPlugin()
{
    auto description = describeFixture ("VxTestEffect");
    description.name = "Gone";
    description.fileOrIdentifier = userPluginFolder().getChildFile ("Gone.vst3").getFullPathName();
    return description;
}

// Every test here needs a real window and its peer. Without an X display it is skipped rather than
// failed.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    // Closes any alert a test left open, so that a modal cannot carry over into the next test.
    void TearDown() override { dismissAlerts(); }
};

//==============================================================================
TEST_F (MainWindow, OpensEmptyWithItsControlsOffAndAsksForItsSizeOnce)
{
    // Builds a MainComponent without an editor, to check its state before any parent or hosted
    // plug-in exists.
    VellmoxProcessor processor;
    MainComponent main (processor);
    int requests = 0;
    // Counts size requests and checks that each one asks for the empty window's 960 x 540.
    main.onSizeRequest = [&requests] (int w, int h) { ++requests; EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (960, 540)); };

    EXPECT_EQ (statusOf (main), "NO PLUGIN LOADED");
    // With nothing hosted, the die, undo, redo and both save buttons start disabled.
    for (juce::Component* c : { (juce::Component*) &main.dieButton, (juce::Component*) &main.undoButton, (juce::Component*) &main.redoButton,
                                (juce::Component*) &main.saveNewButton, (juce::Component*) &main.overwriteButton })
        EXPECT_FALSE (c->isEnabled()) << c->getName();
    for (juce::Component* c : { (juce::Component*) &main.loadButton, (juce::Component*) &main.randomEffectButton,
                                (juce::Component*) &main.presetsButton, (juce::Component*) &main.preferencesButton })
        EXPECT_TRUE (c->isEnabled()) << c->getName();
    EXPECT_EQ (main.overwriteButton.getName(), "Save current preset");
    EXPECT_EQ (main.saveNewButton.getName(), "Save as new preset");
    EXPECT_EQ (main.getWidth(), 960);
    // Constructing the component alone makes no size request.
    EXPECT_EQ (requests, 0);

    juce::Component window;
    window.addAndMakeVisible (main);
    window.removeChildComponent (&main);
    window.addAndMakeVisible (main);
    // Adding, removing and adding the component again produces exactly one request, not one per
    // add.
    EXPECT_EQ (requests, 1);

    // The first editor of a fresh instance starts at 3 % and gives it to the engine.
    EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.03f);
    // The intensity dragger shows the engine's 0.03 as a percentage, 3.
    EXPECT_NEAR (main.intensityDragger.value, 3.0, 1.0e-4);
    EXPECT_EQ (processor.mainComponent, &main);
    window.removeChildComponent (&main);
}

TEST_F (MainWindow, OpensOnAHostedPluginWithTheEnginesLocksAndIntensity)
{
    VellmoxProcessor processor;
    // The plug-in is hosted and the engine's locks and intensity are set before any editor exists,
    // so the editor must read them when it opens.
    hostDirectly (processor, "VxTestEffect");
    processor.mutationEngine.lockedIndices = { 2, 5 };
    processor.mutationEngine.intensity = 0.2f;

    OpenEditor open (processor);
    auto& main = open.main();

    EXPECT_EQ (statusOf (main), "Loaded: VxTestEffect");
    EXPECT_EQ (main.lockList.getLockedIndices(), (std::set<int> { 2, 5 }));
    // An engine intensity of 0.2 appears on the dragger as 20.
    EXPECT_NEAR (main.intensityDragger.value, 20.0, 1.0e-4);
    EXPECT_TRUE (main.dieButton.isEnabled());
    ASSERT_NE (main.hostedEditor, nullptr);
    // The content takes the hosted editor's size, and the plug-in's window follows it, unscaled.
    EXPECT_EQ (juce::Point<int> (main.contentWidth, main.contentHeight), juce::Point<int> (748, 500));
    EXPECT_EQ (open.editor->getWidth(), 748);
    EXPECT_EQ (open.editor->getHeight(), 500);
    EXPECT_TRUE (main.getTransform().isIdentity());

    // Opening the editor leaves the engine's locks as they were in the saved state.
    EXPECT_EQ (savedLocks (processor), (std::set<int> { 2, 5 }));
    EXPECT_FLOAT_EQ (processor.mutationEngine.intensity, 0.2f);
}

TEST_F (MainWindow, LoadingSucceedsThenFails)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();

    main.loadPlugin (describeFixture ("VxTestEffect"));
    EXPECT_EQ (statusOf (main), "Loaded: VxTestEffect");
    EXPECT_TRUE (processor.hasHostedPlugin);
    EXPECT_EQ (main.pluginName, "VxTestEffect");
    EXPECT_EQ (main.manufacturerName, "Vellmox Tests");
    EXPECT_TRUE (main.dieButton.isEnabled());
    EXPECT_TRUE (main.saveNewButton.isEnabled());
    EXPECT_FALSE (main.overwriteButton.isEnabled());
    EXPECT_TRUE (main.lockList.refreshButton.isEnabled());
    // Default locks by name: "Premix Drive" and "Mix" (mix), "Output Gain", "Power" and the
    // client's "Bypass".
    const std::set<int> defaults { 5, 7, 8, 9, 12 };
    // After a load, the lock list holds the plug-in's default locks.
    EXPECT_EQ (main.lockList.getLockedIndices(), defaults);
    // Pushed at once: a host save after the editor closes stores this plug-in's locks.
    EXPECT_EQ (processor.mutationEngine.lockedIndices, defaults);
    // The window has resized from the empty 960 to the hosted editor's 748.
    EXPECT_EQ (open.editor->getWidth(), 748);
    EXPECT_TRUE (dismissAlerts().isEmpty());

    // A load that fails shows one alert and an error status. It drops the hosted editor and
    // returns the window to 960 x 540, while the previous description stays recorded.
    main.loadPlugin (missingPlugin());
    EXPECT_TRUE (statusOf (main).startsWith ("Error: ")) << statusOf (main);
    EXPECT_EQ (dismissAlerts(), juce::StringArray ("Plugin Load Failed"));
    EXPECT_EQ (open.editor->getWidth(), 960);
    EXPECT_EQ (open.editor->getHeight(), 540);
    EXPECT_EQ (main.hostedEditor, nullptr);
    EXPECT_TRUE (main.dieButton.isEnabled());
    EXPECT_EQ (processor.hostedDescription.name, "VxTestEffect");

    // Nothing to mutate any more, and the stale rows carry no locks into the next save.
    const auto status = statusOf (main);
    // With no instance left, a mutation leaves the status text as it was.
    main.mutateParameters();
    EXPECT_EQ (statusOf (main), status);
    processor.mutationEngine.lockedIndices = { 3 };
    main.lockList.setLockedIndices ({ 0, 1 });
    // The lock rows, changed after the failure, do not reach the engine: the save still holds the
    // engine's {3} and not {0, 1}.
    EXPECT_EQ (savedLocks (processor), (std::set<int> { 3 }));
}

TEST_F (MainWindow, ALoadDuringALoadChangesNothing)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    // Pretends that a load is already running. The refused call must neither load anything nor
    // clear this flag.
    main.isLoading = true;
    main.loadPlugin (describeFixture ("VxTestEffect"));
    EXPECT_EQ (dismissAlerts(), juce::StringArray ("Loading in Progress"));
    EXPECT_EQ (processor.pluginSlot.instance, nullptr);
    EXPECT_EQ (statusOf (main), "NO PLUGIN LOADED");
    EXPECT_TRUE (main.isLoading);
}

TEST_F (MainWindow, DieUndoAndRedoThroughPresses)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    main.loadPlugin (describeFixture ("VxTestEffect"));
    auto& instance = *processor.pluginSlot.instance;

    const auto start = valuesOf (instance);
    clickCentre (main.dieButton);
    const auto once = valuesOf (instance);
    // The status reports this count; for example, four changed values read "Mutated 4 parameters".
    const auto changed = countChanged (start, once);
    EXPECT_GT (changed, 0);
    EXPECT_EQ (statusOf (main), "Mutated " + juce::String (changed) + " parameters");
    EXPECT_TRUE (main.undoButton.isEnabled());
    EXPECT_EQ (main.undoButton.stepCount, 1);
    EXPECT_FALSE (main.redoButton.isEnabled());
    // Locked parameters stay where they were.
    for (auto index : main.lockList.getLockedIndices())
        EXPECT_EQ (once[(size_t) index], start[(size_t) index]) << index;

    clickCentre (main.dieButton);
    // Each die press pushes one undo step.
    EXPECT_EQ (main.undoButton.stepCount, 2);

    clickCentre (main.undoButton);
    // After two dice, one undo brings back the values from after the first die and leaves one step
    // to undo.
    EXPECT_EQ (statusOf (main), "Undo applied (1 remaining)");
    EXPECT_EQ (valuesOf (instance), once);
    EXPECT_EQ (main.redoButton.stepCount, 1);
    EXPECT_TRUE (main.redoButton.isEnabled());

    // The second undo returns the start values, leaving the undo stack empty and its button
    // disabled.
    clickCentre (main.undoButton);
    EXPECT_EQ (statusOf (main), "Undo applied (0 remaining)");
    EXPECT_EQ (valuesOf (instance), start);
    EXPECT_FALSE (main.undoButton.isEnabled());

    clickCentre (main.redoButton);
    // Redo reapplies the first die. One of the two undone steps remains to redo, and undo again
    // holds one step.
    EXPECT_EQ (statusOf (main), "Redo applied (1 remaining)");
    EXPECT_EQ (valuesOf (instance), once);
    EXPECT_EQ (main.undoButton.stepCount, 1);
}

TEST_F (MainWindow, GroupDiceMutateOnlyTheirUnlockedParameters)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    main.loadPlugin (describeFixture ("VxTestEffect"));
    auto& instance = *processor.pluginSlot.instance;

    const auto before = valuesOf (instance);
    // "Drive" moves; "Premix Drive" is locked by default.
    main.lockList.onRandomizeGroup ({ "drive" });
    // Of the parameters that match the group, only the unlocked one moves, and the randomisation
    // is one undo step.
    EXPECT_EQ (statusOf (main), "Randomized 1 parameters");
    EXPECT_EQ (countChanged (before, valuesOf (instance)), 1);
    EXPECT_EQ (main.undoButton.stepCount, 1);

    main.lockList.lockAll();
    main.lockList.onRandomizeGroup ({ "drive" });
    // With every parameter locked, the same group changes nothing.
    EXPECT_EQ (statusOf (main), "Randomized 0 parameters");
}

TEST_F (MainWindow, UndoAfterLoadingAnotherPluginDoesNothing)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    main.loadPlugin (describeFixture ("VxTestEffect"));
    main.mutateParameters();
    ASSERT_TRUE (main.undoButton.isEnabled());

    main.loadPlugin (describeFixture ("VxMono"));
    // Loading another plug-in empties the undo history.
    EXPECT_FALSE (main.undoButton.isEnabled());
    const auto before = valuesOf (*processor.pluginSlot.instance);
    // The undo call itself changes neither the status nor any value of the new plug-in.
    main.undoMutation();
    EXPECT_EQ (statusOf (main), "Loaded: VxMono");
    EXPECT_EQ (valuesOf (*processor.pluginSlot.instance), before);
}

TEST_F (MainWindow, RandomPickTakesOnlyEnabledEffects)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    auto& database = main.scanDatabase;
    const auto effect = describeFixture ("VxTestEffect");
    const auto other = describeFixture ("VxMono");
    const auto synth = describeFixture ("VxSynth");
    ASSERT_TRUE (synth.isInstrument);

    // Each case sets the known plug-ins and which of them are disabled, for a library in which the
    // random pick finds no effect.
    struct Case { const char* what; std::vector<juce::PluginDescription> known; std::vector<juce::PluginDescription> disabled; };
    const Case emptyCases[] = {
        { "empty library", {}, {} },
        { "instruments only", { synth }, {} },
        { "all effects disabled", { effect, other, synth }, { effect, other } },
    };

    for (const auto& c : emptyCases)
    {
        // The list is cleared and each known plug-in is re-enabled first, so that disabled flags
        // from an earlier case do not carry over.
        database.knownList.clear();
        for (auto& d : c.known) database.knownList.addType (d);
        for (auto& d : c.known) database.setDisabled (d, false);
        for (auto& d : c.disabled) database.setDisabled (d, true);

        // Clearing the status makes sure the expected message comes from this call and not from an
        // earlier one.
        main.statusLabel.setText ({}, juce::dontSendNotification);
        main.loadRandomEffect();
        EXPECT_EQ (statusOf (main), "No FX plugins found in library") << c.what;
        EXPECT_EQ (processor.pluginSlot.instance, nullptr) << c.what;
    }

    // One enabled effect among a disabled one and an instrument: RND, pressed, always takes it.
    database.setDisabled (effect, false);
    // The candidates leave out the instrument and the still-disabled VxMono, which leaves only
    // VxTestEffect.
    ASSERT_EQ (MainComponent::randomPickCandidates (database).size(), 1);
    clickCentre (main.randomEffectButton);
    // The press loads the plug-in without blocking, so the test polls the status for up to 3000
    // ms.
    EXPECT_TRUE (runMessageLoopUntil ([&main] { return statusOf (main) == "Loaded: VxTestEffect"; }, 3000)) << statusOf (main);
}

TEST_F (MainWindow, ASaveFromAnotherThreadCarriesALockToggledJustBefore)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    main.loadPlugin (describeFixture ("VxTestEffect"));

    auto* row = main.lockList.rows[0];
    ASSERT_FALSE (row->lockSwitch.getToggleState());
    main.lockList.viewport.setViewPosition (0, 0);
    // Toggling with notification goes through the lock list's own handler, as a click on the
    // switch would.
    row->lockSwitch.setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (main.lockList.getLockedIndices().count (row->parameterIndex) == 1);

    std::atomic<bool> done { false };
    juce::MemoryBlock block;
    // The save runs on a separate thread while this thread keeps the message loop going, so any
    // work the save waits for on the message thread can run.
    std::thread host ([&] { processor.getStateInformation (block); done = true; });
    EXPECT_TRUE (runMessageLoopUntil ([&done] { return done.load(); }));
    host.join();

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    std::set<int> locks;
    for (auto* l : xml->getChildByName ("MUTATION")->getChildWithTagNameIterator ("L"))
        locks.insert (l->getIntAttribute ("i"));
    // The lock switched on just before the save is present in the saved state.
    EXPECT_EQ (locks.count (row->parameterIndex), 1u);
}

TEST_F (MainWindow, ARestoreOfAMissingPluginEmptiesTheEditor)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();
    main.loadPlugin (describeFixture ("VxTestEffect"));
    main.presetName = "Some Preset";
    main.overwriteButton.setEnabled (true);
    ASSERT_NE (main.hostedEditor, nullptr);

    // A second processor produces a saved state that names a plug-in that cannot be loaded, with
    // its own locks and intensity.
    VellmoxProcessor source;
    source.hostedDescription = missingPlugin();
    source.hasHostedPlugin = true;
    source.mutationEngine.lockedIndices = { 1 };
    source.mutationEngine.intensity = 0.4f;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    // Restoring that state into the processor with an open editor must empty the editor.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor.pluginSlot.instance, nullptr);
    EXPECT_EQ (statusOf (main), "NO PLUGIN LOADED");
    EXPECT_TRUE (main.lockList.rows.isEmpty());
    EXPECT_FALSE (main.dieButton.isEnabled());
    EXPECT_EQ (main.hostedEditor, nullptr);
    EXPECT_EQ (open.editor->getWidth(), 960);
    EXPECT_EQ (open.editor->getHeight(), 540);
    // The restored intensity, 0.4, appears on the dragger as 40, and the saved locks are the
    // restored {1}.
    EXPECT_NEAR (main.intensityDragger.value, 40.0, 1.0e-4);
    EXPECT_TRUE (main.presetName.isEmpty());
    EXPECT_FALSE (main.overwriteButton.isEnabled());
    EXPECT_EQ (savedLocks (processor), (std::set<int> { 1 }));
}

TEST_F (MainWindow, IntensityFollowsDragsShiftAndTheWheel)
{
    VellmoxProcessor processor;
    processor.mutationEngine.intensity = 0.03f;
    OpenEditor open (processor);
    auto& dragger = open.main().intensityDragger;
    ASSERT_NEAR (dragger.value, 3.0, 1.0e-4);
    dragger.setValue (3.0, false);

    auto* peer = open.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // Maps a point 20 px into the dragger, moved vertically by dy, into the coordinates of the
    // editor's peer.
    const auto at = [&] (float dy) { return open.editor->getLocalPoint (&dragger, juce::Point<float> (20.0f, 20.0f + dy)); };
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    // Event times start well ahead of now and rise by 20 ms per event, so each event is newer than
    // any real one.
    auto time = juce::Time::currentTimeMillis() + 100000;
    const auto send = [&] (float dy, juce::ModifierKeys mods)
    {
        // Sets the global modifiers as well, so that code reading the current modifiers sees
        // shift.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (source, at (dy), mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time += 20);
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto leftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    send (0.0f, {});
    send (0.0f, left);
    send (-20.0f, left);
    // Dragging 20 px up from 3 gives 13, which is 0.5 per pixel, and the engine receives 0.13.
    EXPECT_NEAR (dragger.value, 13.0, 1.0e-6);
    EXPECT_NEAR (processor.mutationEngine.intensity, 0.13f, 1.0e-6f);
    // Shift in the middle of the drag goes on from 13 at the fine rate.
    send (-20.0f, leftShift);
    // Pressing shift adds no jump: the value stays 13 from where the drag already was.
    EXPECT_NEAR (dragger.value, 13.0, 1.0e-6);
    send (-30.0f, leftShift);
    // At the fine rate, 10 more pixels add 0.8, giving 13.8, which is 0.08 per pixel.
    EXPECT_NEAR (dragger.value, 13.8, 1.0e-6);
    send (-30.0f, left);
    send (-40.0f, left);
    // Without shift, the next 10 px add 5 at the normal rate: 13.8 + 5 = 18.8.
    EXPECT_NEAR (dragger.value, 18.8, 1.0e-6);
    send (-40.0f, {});
    juce::ModifierKeys::currentModifiers = {};

    // One notch of an X11 wheel.
    juce::MouseWheelDetails wheel { 0.0f, 50.0f / 256.0f, false, false, false };
    // A wheel deltaY of 50/256 adds 500/256, about 1.95, which is 10 per unit of deltaY.
    peer->handleMouseWheel (source, at (0.0f), time += 20, wheel);
    EXPECT_NEAR (dragger.value, 18.8 + 500.0 / 256.0, 1.0e-4);
}

TEST_F (MainWindow, TwoEditorsKeepTheirOwnColoursAndLook)
{
    VellmoxProcessor first, second;
    first.backgroundColour = (int) 0xFF103060;
    second.backgroundColour = (int) 0xFF602010;

    auto a = std::make_unique<OpenEditor> (first);
    auto b = std::make_unique<OpenEditor> (second);

    // A second round checks that painting the other editor has not changed either one's colour.
    for (int round = 0; round < 2; ++round)
    {
        const auto imageA = a->main().createComponentSnapshot (a->main().getLocalBounds());
        const auto imageB = b->main().createComponentSnapshot (b->main().getLocalBounds());
        EXPECT_EQ (imageA.getPixelAt (0, 0), juce::Colour (0xFF103060));
        EXPECT_EQ (imageB.getPixelAt (0, 0), juce::Colour (0xFF602010));
    }

    // Saving the state of both processors, here into the same block, leaves each one's colour as
    // it was.
    juce::MemoryBlock block;
    first.getStateInformation (block);
    second.getStateInformation (block);
    EXPECT_EQ ((juce::uint32) first.backgroundColour, 0xFF103060u);
    EXPECT_EQ ((juce::uint32) second.backgroundColour, 0xFF602010u);

    // The look-and-feel instance is the default while any editor is open; it stops being the
    // default only once the last editor has closed.
    auto& look = MonoLookAndFeel::getInstance();
    b.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);
    a.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &look);
}
} // namespace

namespace
{
TEST_F (MainWindow, LoadFxOpensOneBrowserAsksBeforeTheFirstScanAndLoadsTheChoice)
{
    VellmoxProcessor processor;
    OpenEditor open (processor);
    auto& main = open.main();

    // An empty library: the browser shows, then asks for the scan permission in front of it.
    clickCentre (main.loadButton);
    ASSERT_NE (main.browserWindow, nullptr);
    auto* window = main.browserWindow.get();
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    // The scan question comes after the browser shows. The test waits up to 3000 ms for it to
    // become modal.
    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000));
    EXPECT_EQ (dismissAlerts(), juce::StringArray { "Allow Plugin Scan" }); // cancelled: nothing scanned
    EXPECT_TRUE (main.scanDatabase.isKnownListEmpty());

    // A filled library: the same window comes back, asks nothing, and its choice is loaded.
    window->setVisible (false);
    main.scanDatabase.knownList.addType (describeFixture ("VxTestEffect"));
    clickCentre (main.loadButton);
    // The second press reuses the same browser window and does not create another.
    EXPECT_EQ (main.browserWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
    runMessageLoopFor (50);
    // With plug-ins already known, no scan question appears.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // The list is refreshed so that it shows the plug-in added to the library after the window was
    // built.
    window->content->refreshList();
    ASSERT_EQ (window->content->getNumRows(), 1);
    // Choosing the row loads the plug-in and hides the browser.
    window->content->chooseRow (0);
    EXPECT_EQ (statusOf (main), "Loaded: VxTestEffect");
    EXPECT_NE (processor.pluginSlot.instance, nullptr);
    EXPECT_FALSE (window->isVisible());
}
} // namespace
