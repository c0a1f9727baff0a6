#pragma once

#include "editor/MonoLookAndFeel.h"
#include "editor/browser/PluginBrowser.h"
#include "tests/library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmox::test
{
inline juce::File libraryFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vellmox");
}

inline juce::PluginDescription makeDescription (const juce::String& name, const juce::String& maker,
                                                const juce::String& format = "VST3", bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name;
    d.manufacturerName = maker;
    d.pluginFormatName = format;
    d.isInstrument = instrument;
    d.category = instrument ? "Instrument" : "Fx";
    d.fileOrIdentifier = "/plugins/" + maker + "/" + name + "." + format.toLowerCase();
    d.uniqueId = (int) (d.fileOrIdentifier.hashCode() & 0x7fffffff);
    return d;
}

inline juce::StringArray rowNames (const PluginBrowserContent& content)
{
    juce::StringArray names;

    for (auto& d : content.rows)
        names.add (d.name);

    return names;
}

// Presses and releases the left button at a point of a component, through its window's peer,
// as the windowing system would deliver it.
inline void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods = {})
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = peer->getComponent().getLocalPoint (&target, local).toFloat();
    static juce::int64 time = juce::Time::currentTimeMillis();
    // Apart in time from the previous click unless the caller wants a double-click.
    time = juce::jmax (time + 5, juce::Time::currentTimeMillis());

    // Mouse events take the keyboard's modifiers from the framework's current state.
    juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();

    using Source = juce::MouseInputSource;
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                            Source::defaultPressure, Source::defaultOrientation, time);
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, mods.withoutMouseButtons(),
                            Source::defaultPressure, Source::defaultOrientation, time + 5);
    time += 10;
    juce::ModifierKeys::currentModifiers = {};
}

// Moves the pointer away, so that the next click does not count as a double-click.
inline void moveAway (juce::Component& target)
{
    if (auto* peer = target.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 1.0f, 1.0f }, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis() + 1000);
}

inline juce::Component* rowComponent (PluginBrowserContent& content, int row)
{
    return content.listBox.getComponentForRowNumber (row);
}

inline juce::Button* rowSwitch (PluginBrowserContent& content, int row)
{
    if (auto* c = rowComponent (content, row))
        for (auto* child : c->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child))
                return b;

    return nullptr;
}

// The modal alert boxes that are open, topmost first.
inline juce::Array<juce::AlertWindow*> openAlerts()
{
    juce::Array<juce::AlertWindow*> alerts;
    auto* manager = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            alerts.add (a);

    return alerts;
}

inline juce::AlertWindow* findAlert (const juce::String& title)
{
    for (auto* a : openAlerts())
        if (a->getName() == title)
            return a;

    return nullptr;
}

inline void answerAlert (const juce::String& title, const juce::String& button)
{
    auto* alert = findAlert (title);
    ASSERT_NE (alert, nullptr) << title.toStdString();
    alert->triggerButtonClick (button);
    runMessageLoopUntil ([title] { return findAlert (title) == nullptr; }, 2000);
    runMessageLoopFor (30);
}

inline void closeAllAlerts()
{
    for (auto* a : openAlerts())
        a->exitModalState (0);

    runMessageLoopUntil ([] { return openAlerts().isEmpty(); }, 2000);
    runMessageLoopFor (20);
}

// A database on the test's library folder with the VST3 format, and the look installed.
class BrowserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()    { MonoLookAndFeel::installAsDefault(); }
    static void TearDownTestSuite() { MonoLookAndFeel::removeAsDefault(); }

    void SetUp() override
    {
        libraryFolder().deleteRecursively();
        manager.addFormat (new juce::VST3PluginFormat());
    }

    void TearDown() override
    {
        window.reset();
        closeAllAlerts();
    }

    void addKnown (std::initializer_list<juce::PluginDescription> descriptions)
    {
        for (auto& d : descriptions)
            db.knownList.addType (d);
    }

    // The browser window, shown, as the main component makes it.
    PluginBrowserWindow& openWindow()
    {
        window = std::make_unique<PluginBrowserWindow> (db, [this] (juce::PluginDescription d) { chosen.add (d); });
        window->setVisible (true);
        window->toFront (true);
        runMessageLoopFor (50);
        return *window;
    }

    PluginBrowserContent& content() { return *window->content; }

    // Types a search text; the editor reports the change one loop turn later.
    void search (const juce::String& text)
    {
        content().searchBox.setText (text, true);
        runMessageLoopFor (30);
    }

    juce::AudioPluginFormatManager manager;
    PluginScanDatabase db { manager };
    std::unique_ptr<PluginBrowserWindow> window;
    juce::Array<juce::PluginDescription> chosen;
};
} // namespace vellmox::test
