// Scans with the real scanner program over temporary plug-in folders, and closing the browser
// while a scan runs or the question is open.
#include "tests/editor/browser/BrowserTestSupport.h"

#include <thread>

using namespace vellmox::test;

namespace
{
// Each test scans with the real scanner module over its own temporary plug-in folder, so only the
// bundles a test installs are found; drive access is granted up front so that starting a scan does
// not first ask the question.
class BrowserScan : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        db.moduleFile = productModuleFile();
        db.searchPathOverride = juce::FileSearchPath (plugins.getFullPathName());
        db.grantDriveAccess();
    }

    // The base teardown runs first, then up to 5 s are allowed for every scanner process to exit,
    // so a scanner left behind by any test fails it.
    void TearDown() override
    {
        BrowserTest::TearDown();
        EXPECT_TRUE (runMessageLoopUntil ([] { return ! hasChildProcesses(); }, 5000)) << "no scanner left";
    }

    // A fresh empty folder for each test, into which the tests install fixture bundles.
    juce::File plugins = makeTempFolder ("plugins");
};
} // namespace

TEST_F (BrowserScan, ScanShowsProgressThenTheSummaryAndTheList)
{
    installBundle (fixtureBundle ("VxTestEffect"), plugins);
    installBundle (fixtureBundle ("VxSynth"), plugins);
    const auto crasher = installBundle (fixtureBundle ("VxCrashOnLoad"), plugins);
    // Keeps the scan running until the test opens its gate.
    const auto gated = installBundle (fixtureBundle ("VxGated"), plugins);
    // The gate file does not exist yet; its path reaches the gated fixture through the
    // environment.
    const auto gate = makeTempFolder ("gate").getChildFile ("open");
    ScopedEnvironment gateVariable ("VXFIXTURE_GATE", gate.getFullPathName());
    // A known entry no bundle matches, which the finished scan's list must no longer hold.
    addKnown ({ makeDescription ("Gone After The Scan", "Old") });

    auto& content = *openWindow().content;
    content.startScan();
    // While scanning, the list, header and scan button are disabled, but searching stays possible
    // and the old rows stay.
    EXPECT_NE (content.scanThread, nullptr);
    EXPECT_FALSE (content.scanButton.isEnabled());
    EXPECT_FALSE (content.listBox.isEnabled());
    EXPECT_FALSE (content.header.isEnabled());
    EXPECT_TRUE (content.searchBox.isEnabled());
    EXPECT_EQ (rowNames (content), juce::StringArray ({ "Gone After The Scan" })) << "rows kept while scanning";

    juce::StringArray buttonTexts, labelTexts;
    // Keeps each distinct button and label text seen, both to explain a timeout and for the check
    // after the scan.
    const auto record = [&]
    {
        buttonTexts.addIfNotAlreadyThere (content.scanButton.getButtonText());
        labelTexts.addIfNotAlreadyThere (content.countLabel.getText());
    };

    // Three of the four files done, the gated one running: the progress and a file being scanned.
    const bool showedProgress = runMessageLoopUntil ([&]
    {
        record();
        // With four bundles, three finished gives 75%; the label then shows the path of the file
        // in progress, which lies under the plug-in folder.
        return content.scanButton.getButtonText() == "Scanning 75%" && content.countLabel.getText().startsWith (plugins.getFullPathName());
    }, 120000);
    EXPECT_TRUE (showedProgress) << buttonTexts.joinIntoString (", ") << " / " << labelTexts.joinIntoString (", ");
    EXPECT_EQ (findAlert ("Scan Complete"), nullptr);
    // Creating the gate file lets the gated fixture finish, and with it the scan.
    ASSERT_TRUE (gate.create());

    const bool finished = runMessageLoopUntil ([&]
    {
        record();
        return findAlert ("Scan Complete") != nullptr;
    }, 120000);
    ASSERT_TRUE (finished);

    for (auto& text : buttonTexts)
        EXPECT_TRUE (text == "Scan" || text.matchesWildcard ("Scanning *%", false)) << text;

    EXPECT_EQ (buildScanSummary (db.lastScan),
               "Scanned 4 plugins.\n2 effects available (2 fx, 1 instr).\n\n1 plugin could not be scanned "
               "(see scan_log.txt in the Vellmox app-support folder).");
    EXPECT_EQ (content.scanButton.getButtonText(), "Scan");
    EXPECT_TRUE (content.scanButton.isEnabled());
    EXPECT_TRUE (content.header.isEnabled());
    // The instrument is left out of the rows and the stale entry is gone.
    EXPECT_EQ (rowNames (content), juce::StringArray ({ "VxGated", "VxTestEffect" })) << "effects only";
    EXPECT_EQ (content.countLabel.getText(), "2 plugins");
    EXPECT_EQ (content.scanThread, nullptr);
    EXPECT_EQ (content.scanState, nullptr);
    // The crashing bundle is recorded as crashed; the gated one is not, as it finished once the
    // gate opened.
    EXPECT_EQ (db.getCrashedFiles().count (crasher.getFullPathName()), 1u);
    EXPECT_EQ (db.getCrashedFiles().count (gated.getFullPathName()), 0u);

    // The list was saved.
    juce::AudioPluginFormatManager otherManager;
    // A second database reading the saved file sees the three plug-ins that scanned, the
    // instrument included.
    PluginScanDatabase other (otherManager);
    other.loadKnownPlugins();
    EXPECT_EQ (other.knownList.getNumTypes(), 3);

    answerAlert ("Scan Complete", "OK");
}

TEST_F (BrowserScan, WithTheVst3SwitchOffNothingIsScanned)
{
    installBundle (fixtureBundle ("VxTestEffect"), plugins);
    auto& content = *openWindow().content;
    // Set without a notification, so only the scan reads the switch: with VST3 off, no file is
    // scanned.
    content.vst3Toggle.setToggleState (false, juce::dontSendNotification);
    content.startScan();
    ASSERT_TRUE (runMessageLoopUntil ([] { return findAlert ("Scan Complete") != nullptr; }, 30000));
    EXPECT_EQ (buildScanSummary (db.lastScan), "Scanned 0 plugins.\n0 effects available (0 fx, 0 instr).");
    EXPECT_EQ (db.knownList.getNumTypes(), 0);
    EXPECT_EQ (content.countLabel.getText(), "0 plugins");
}

TEST_F (BrowserScan, StartDuringAScanDoesNothing)
{
    // A bundle that hangs keeps the first scan running while the second start is made.
    installBundle (fixtureBundle ("VxHangOnLoad"), plugins);
    auto& content = *openWindow().content;
    content.startScan();
    auto* thread = content.scanThread.get();
    auto state = content.scanState;
    content.startScan();
    // The second start changes neither the thread nor the shared state, and shows no alert.
    EXPECT_EQ (content.scanThread.get(), thread);
    EXPECT_EQ (content.scanState, state);
    EXPECT_TRUE (openAlerts().isEmpty());
}

TEST_F (BrowserScan, ClosingTheBrowserDuringAScanCancelsIt)
{
    // Ten minutes, so that the scanner's own timeout cannot end the hang within the test.
    db.scannerTimeoutMs = 600000;
    installBundle (fixtureBundle ("VxHangOnLoad"), plugins);
    auto& content = *openWindow().content;
    content.startScan();
    // Closes only once a scanner process really runs.
    ASSERT_TRUE (runMessageLoopUntil ([] { return hasChildProcesses(); }, 10000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Destroying the window must end the hanging scanner, not wait for it.
    window.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << "the hanging scanner is ended, not awaited";
    EXPECT_FALSE (hasChildProcesses());
    runMessageLoopFor (300);
    EXPECT_TRUE (openAlerts().isEmpty()) << "no summary";
    EXPECT_FALSE (db.knownPluginsFile.exists()) << "a cancelled scan is not saved";
}

TEST_F (BrowserScan, ClosingRightAfterTheScanEndedKeepsIt)
{
    installBundle (fixtureBundle ("VxTestEffect"), plugins);
    addKnown ({ makeDescription ("Pitch Melodyne", "Someone") });
    auto& content = *openWindow().content;
    content.startScan();
    // The state the scan thread shares with the browser; its done flag is polled here directly,
    // for up to 120 s, without running the message loop.
    auto state = content.scanState;

    // Done, but no timer tick has seen it: the message loop does not run meanwhile.
    for (int i = 0; i < 1200 && ! state->done.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    ASSERT_TRUE (state->done.load());
    // The scan is done but unseen by the browser's timer; closing now must still save its result,
    // which replaces the one earlier entry.
    window.reset();

    EXPECT_TRUE (db.knownPluginsFile.existsAsFile());
    juce::AudioPluginFormatManager otherManager;
    PluginScanDatabase other (otherManager);
    other.loadKnownPlugins();
    EXPECT_EQ (other.knownList.getNumTypes(), 1);
    runMessageLoopFor (300);
    EXPECT_TRUE (openAlerts().isEmpty()) << "no summary";
}

TEST_F (BrowserScan, ClosingWithTheQuestionOpenClosesIt)
{
    // Without the grant file, starting a scan first asks for drive access.
    libraryFolder().getChildFile ("drive_access_granted").deleteFile();
    auto& content = *openWindow().content;
    content.startScan();
    ASSERT_NE (findAlert ("Allow Plugin Scan"), nullptr);

    // Closing the window removes the question without granting access or starting a scanner.
    window.reset();
    EXPECT_TRUE (runMessageLoopUntil ([] { return openAlerts().isEmpty(); }, 2000));
    EXPECT_FALSE (db.hasDriveAccess());
    EXPECT_FALSE (hasChildProcesses());
}
