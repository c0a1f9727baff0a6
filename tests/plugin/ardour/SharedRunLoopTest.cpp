// Several instances of the module in one host that hands every view the same run loop, as
// Ardour does: removing one view leaves the others drawing, taking presses and finishing a scan.
#include "editor/MainComponent.h"
#include "engine/VellmoxProcessor.h"
#include "library/PluginScanDatabase.h"
#include "tests/common/TestSupport.h"
#include "tests/plugin/ardour/RawHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace vellmox::rawhost;
using vellmox::test::describeUserFixture;
using vellmox::test::productBundle;

const char* const fixtureName = "VxExposeView";

// The fixture draws its window in a colour that follows its "Delay" parameter.
juce::MemoryBlock stateHostingTheFixture()
{
    VellmoxProcessor source;
    source.hostedDescription = describeUserFixture (fixtureName);
    source.hasHostedPlugin = true;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

struct Instance
{
    Instance (Module& module, HostApplication& host, ComponentHandler& handler) : effect (module, host, handler) {}

    void open (PollRunLoop& loop)
    {
        view = std::make_unique<ViewWindow> (effect.editController()->createView (Steinberg::Vst::ViewType::kEditor), loop);
    }

    Effect effect;
    std::unique_ptr<ViewWindow> view;
};

class SharedRunLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        ASSERT_NE (module.factory(), nullptr) << module.error();
        // No permission question before a scan, and an empty list that the editors read when
        // they are built: "Load FX" starts a scan.
        juce::AudioPluginFormatManager formats;
        PluginScanDatabase database (formats);
        database.grantDriveAccess();
        const auto known = userLibraryFolder().getChildFile ("known_plugins.xml");
        ASSERT_TRUE (! known.exists() || known.deleteFile());
        loop.onHostTurn = [this]
        {
            for (auto& instance : instances)
                if (instance->view != nullptr)
                    instance->view->hostTurn();
        };
    }

    void TearDown() override
    {
        instances.clear();
        loop.runFor (300);
        loop.onHostTurn = nullptr;
    }

    Instance& add()
    {
        instances.push_back (std::make_unique<Instance> (module, host, handler));
        auto& instance = *instances.back();
        EXPECT_TRUE (instance.effect.isValid());
        const auto state = stateHostingTheFixture();
        EXPECT_TRUE (instance.effect.setState (state.getData(), state.getSize()));
        return instance;
    }

    // Opens the view and waits until the hosted fixture has drawn in it.
    bool open (Instance& instance)
    {
        instance.open (loop);

        if (! instance.view->isAttached())
            return false;

        auto& window = instance.view->window();
        window.raise();
        return loop.runUntil ([&]
        {
            const auto fixture = window.findChildNamed (fixtureName);
            return fixture != 0 && window.pixelOf (fixture, 200, 150) >= 0;
        }, 20000);
    }

    // Raised above the others, the instance draws again; a press on its die moves the fixture's
    // parameter, and the fixture draws the new colour.
    void expectDrawsAndTakesADie (Instance& instance, const std::string& which)
    {
        SCOPED_TRACE (which);
        auto& window = instance.view->window();
        window.raise();
        loop.runFor (300);
        const auto fixture = window.findChildNamed (fixtureName);
        ASSERT_NE (fixture, 0u);
        const auto before = window.pixelOf (fixture, 200, 150);

        const auto content = MainComponent::contentSizeFor (400, 300);
        const auto die = MainLayout::compute (content.x, content.y, 400, 300, 8).die.getCentre();
        const auto [rootX, rootY] = window.toRoot (window.id(), die.x, die.y);
        window.click (rootX, rootY);

        EXPECT_TRUE (loop.runUntil ([&]
        {
            const auto pixel = window.pixelOf (fixture, 200, 150);
            return pixel >= 0 && pixel != before;
        }, 5000)) << "no die, or no drawing, after the press: the pixel stays " << before;
    }

    // "Load FX" with an empty list opens the browser, which scans; the scan finishes and
    // rewrites the list of known plug-ins.
    void expectFinishesAScan (Instance& instance)
    {
        const auto known = userLibraryFolder().getChildFile ("known_plugins.xml");
        ASSERT_FALSE (known.exists());
        auto& window = instance.view->window();
        window.raise();
        loop.runFor (300);

        const auto content = MainComponent::contentSizeFor (400, 300);
        const auto load = MainLayout::compute (content.x, content.y, 400, 300, 8).load.getCentre();
        const auto [rootX, rootY] = window.toRoot (window.id(), load.x, load.y);
        window.click (rootX, rootY);

        ASSERT_TRUE (loop.runUntil ([&] { return window.findAnywhereNamed ("Load Plugin") != 0; }, 5000))
            << "the press opened no browser";
        ASSERT_TRUE (loop.runUntil ([&] { return window.findAnywhereNamed ("Scan Complete") != 0; }, 120000))
            << "the scan never finished";
        EXPECT_TRUE (known.existsAsFile());

        // Escape closes the summary.
        window.pressKey (0xff1b);
        EXPECT_TRUE (loop.runUntil ([&] { return window.findAnywhereNamed ("Scan Complete") == 0; }, 5000));
    }

    Module module { productBundle().getFullPathName().toStdString() };
    HostApplication host;
    ComponentHandler handler;
    PollRunLoop loop;
    std::vector<std::unique_ptr<Instance>> instances;
};

TEST_F (SharedRunLoop, TheFirstViewKeepsWorkingWhenTheSecondIsRemoved)
{
    auto& first = add();
    auto& second = add();
    ASSERT_TRUE (open (first));
    ASSERT_TRUE (open (second));
    expectDrawsAndTakesADie (first, "first, before");

    second.view.reset();
    loop.runFor (300);

    expectDrawsAndTakesADie (first, "first");
    expectFinishesAScan (first);
}

TEST_F (SharedRunLoop, TheFirstViewKeepsWorkingWhenASecondOpenedAndClosedBeforeIsRemoved)
{
    auto& first = add();
    auto& second = add();
    ASSERT_TRUE (open (first));
    ASSERT_TRUE (open (second));
    second.view.reset();
    loop.runFor (300);
    ASSERT_TRUE (open (second));
    expectDrawsAndTakesADie (second, "second, reopened");

    second.view.reset();
    loop.runFor (300);

    expectDrawsAndTakesADie (first, "first");
    expectFinishesAScan (first);
}

TEST_F (SharedRunLoop, TheOthersKeepWorkingWhenTheFirstOfThreeIsRemoved)
{
    auto& first = add();
    auto& second = add();
    auto& third = add();
    ASSERT_TRUE (open (first));
    ASSERT_TRUE (open (second));
    ASSERT_TRUE (open (third));

    first.view.reset();
    loop.runFor (300);

    expectDrawsAndTakesADie (second, "second");
    expectDrawsAndTakesADie (third, "third");
    expectFinishesAScan (third);
    expectDrawsAndTakesADie (second, "second, after the scan");
}
} // namespace
