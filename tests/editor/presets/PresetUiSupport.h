#pragma once

#include "presets/PresetManager.h"
#include "tests/presets/PresetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellmox::test
{
// The child of a component with the given name and type, searched depth first.
template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (name.isEmpty() || child->getName() == name))
            return typed;

        if (auto* found = findChild<Type> (*child, name))
            return found;
    }

    return nullptr;
}

// A button found by its text.
inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = findButton (*child, text))
            return found;
    }

    return nullptr;
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, clicks, false };
}

// The component that draws a list row and takes its clicks (the list's own row component).
inline juce::Component* rowComponent (juce::ListBox& list, int row, int x = 20)
{
    const auto area = list.getRowPosition (row, true);
    auto* hit = list.getComponentAt (area.getX() + x, area.getCentreY());
    return hit == &list ? nullptr : hit;
}

// A click on a list row as the user makes it: press and release on the row's own component.
inline void clickRow (juce::ListBox& list, int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int x = 20)
{
    auto* target = rowComponent (list, row, x);
    ASSERT_NE (target, nullptr) << "row " << row;
    const auto e = mouseEventAt (*target, { (float) x, 5.0f }, mods);
    target->mouseDown (e);
    target->mouseUp (e);
}

inline void doubleClickRow (juce::ListBox& list, int row)
{
    clickRow (list, row);
    auto* target = rowComponent (list, row);
    ASSERT_NE (target, nullptr);
    target->mouseDoubleClick (mouseEventAt (*target, { 20.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
}

// The topmost modal alert, or nullptr.
inline juce::AlertWindow* topAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (i)))
            return alert;

    return nullptr;
}

// Answers the topmost alert with one of its buttons and lets its callback run.
inline void answerAlert (const juce::String& buttonText)
{
    auto* alert = topAlert();
    ASSERT_NE (alert, nullptr);
    alert->triggerButtonClick (buttonText);
    runMessageLoopFor (30);
}

inline void closeAllModals()
{
    auto* manager = juce::ModalComponentManager::getInstance();

    for (int guard = 0; guard < 20 && manager->getNumModalComponents() > 0; ++guard)
    {
        if (auto* modal = manager->getModalComponent (0))
            modal->exitModalState (0);
        runMessageLoopFor (20);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (20);
}
// A preset folder with its manager, and the windows a test opened closed again afterwards.
class PresetWindowTest : public PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        manager = makeManager();
    }

    void TearDown() override
    {
        closeAllModals();

        for (auto& box : boxes)
            if (box != nullptr)
                box->dismiss();

        runMessageLoopFor (30);
    }

    // Launches a component in a real call-out box, which owns it.
    juce::Component::SafePointer<juce::CallOutBox> launch (std::unique_ptr<juce::Component> content)
    {
        boxes.add (&juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 300, 20, 20 }, nullptr));
        runMessageLoopFor (50);
        return boxes.getLast();
    }

    // Saves a minimal preset, which also makes its developer folder.
    void save (const juce::String& developer, const juce::String& name)
    {
        PresetManager::Preset p;
        p.category = developer;
        p.name = name;
        p.pluginPath = "/plugins/Synth.vst3";
        ASSERT_TRUE (manager->savePreset (p));
    }

    std::unique_ptr<PresetManager> manager;
    juce::Array<juce::Component::SafePointer<juce::CallOutBox>> boxes;
};
} // namespace vellmox::test
