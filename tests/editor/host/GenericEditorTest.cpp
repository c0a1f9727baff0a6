// A hosted plug-in without an editor of its own is shown in the framework's generic editor:
// pressed as the user presses them, the die, undo, redo and a group's die leave every slider
// and value text of that editor showing its parameter's value.
#include "tests/editor/host/EditorInHost.h"

#include "editor/params/GroupedParamContent.h"

namespace vellmox::test
{
namespace
{
void collect (juce::Component& parent, std::vector<juce::Slider*>& sliders)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.push_back (slider);

        collect (*child, sliders);
    }
}

// One line per slider or value text of the generic editor that differs from its parameter.
// The generic editor places each slider beside its value text, inside a row that names the
// parameter in its first label.
juce::StringArray mismatches (juce::Component& editor, juce::AudioProcessor& plugin, int& slidersSeen)
{
    std::vector<juce::Slider*> sliders;
    collect (editor, sliders);
    slidersSeen = (int) sliders.size();
    juce::StringArray result;

    for (auto* slider : sliders)
    {
        auto* control = slider->getParentComponent();
        auto* row = control != nullptr ? control->getParentComponent() : nullptr;
        auto* nameLabel = row != nullptr ? dynamic_cast<juce::Label*> (row->getChildComponent (0)) : nullptr;
        juce::Label* valueText = nullptr;

        for (auto* sibling : control->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (sibling))
                valueText = label;

        auto* parameter = nameLabel != nullptr ? findParameter (plugin, nameLabel->getText()) : nullptr;

        if (parameter == nullptr || valueText == nullptr)
        {
            result.add ("a slider without its parameter or value text");
            continue;
        }

        const auto name = parameter->getName (128);

        if (slider->getValue() != (double) parameter->getValue())
            result.add (name + ": slider " + juce::String (slider->getValue()) + ", parameter " + juce::String (parameter->getValue()));

        if (valueText->getText() != parameter->getCurrentValueAsText())
            result.add (name + ": text " + valueText->getText() + ", parameter " + parameter->getCurrentValueAsText());
    }

    return result;
}

class GenericEditor : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isValid()) << host.error(); }
    void TearDown() override { dismissAlerts(); }

    HostWindow host { 10, 10, 1200, 800 };
};

TEST_F (GenericEditor, ShowsEveryValueThatTheDiceUndoAndRedoSet)
{
    VellmoxProcessor processor;
    restoreHosting (processor, "VxNoEditor");
    EditorInHost open (processor, host);
    ASSERT_TRUE (open.opened);
    auto& main = open.main();
    auto* plugin = processor.pluginSlot.instance.get();
    ASSERT_NE (plugin, nullptr);
    auto* generic = dynamic_cast<juce::GenericAudioProcessorEditor*> (main.hostedEditor.get());
    ASSERT_NE (generic, nullptr) << "the framework's generic editor is shown";

    // A group with unlocked parameters, whose die is on screen.
    GroupedParamContent::GroupHeader* group = nullptr;

    for (auto* header : main.lockList.content->headers)
        if (group == nullptr && ! header->keywords.isEmpty() && header->dice.isShowing() && ! header->lockToggle.getToggleState())
            group = header;

    ASSERT_NE (group, nullptr);

    struct Step
    {
        const char* name;
        juce::Component& control;
        const char* status;
    };

    const Step steps[] {
        { "die", main.dieButton, "Mutated " },
        { "die again", main.dieButton, "Mutated " },
        { "undo", main.undoButton, "Undo applied" },
        { "redo", main.redoButton, "Redo applied" },
        { "a group's die", group->dice, "Randomized " },
    };

    auto before = MutationEngine::captureSnapshot (plugin);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        ASSERT_TRUE (open.press (step.control));
        ASSERT_TRUE (main.statusLabel.getText().startsWith (step.status)) << main.statusLabel.getText();

        const auto after = MutationEngine::captureSnapshot (plugin);
        int changed = 0;

        for (size_t i = 0; i < after.entries.size(); ++i)
            changed += after.entries[i].value != before.entries[i].value ? 1 : 0;

        EXPECT_GT (changed, 0) << "the step changed values";
        before = after;

        int sliders = 0;
        juce::StringArray differing;
        const auto shown = runMessageLoopUntil ([&] { differing = mismatches (*generic, *plugin, sliders); return differing.isEmpty(); });
        EXPECT_TRUE (shown) << differing.joinIntoString ("\n");
        EXPECT_EQ (sliders, 12);
    }
}
} // namespace
} // namespace vellmox::test
