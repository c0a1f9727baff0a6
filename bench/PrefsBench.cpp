// The preferences' costs on the message thread: one tick of the screen colour picker over the
// real X11 desktop (pointer, keyboard, a 15 x 15 read, placement and the magnifier's painting),
// and opening the preferences dialog (first opening and later ones).
#include "editor/prefs/ColourPicker.h"
#include "editor/prefs/PreferencesDialog.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_PickerTick (benchmark::State& state)
{
    auto input = ScreenInput::createForDesktop();

    if (input == nullptr)
    {
        state.SkipWithError ("no X display");
        return;
    }

    ColourPickTimer pick ([] (std::uint32_t) {}, std::move (input), nullptr);
    juce::Image canvas (juce::Image::ARGB, MagnifierOverlay::width, MagnifierOverlay::height, true);

    for (auto _ : state)
    {
        pick.tick();

        if (auto* overlay = pick.getOverlay())
        {
            juce::Graphics g (canvas);
            overlay->paintEntireComponent (g, false);
        }
    }

    if (pick.hasEnded())
        state.SkipWithError ("the pick ended (a button or Escape was down)");
}
BENCHMARK (BM_PickerTick)->Unit (benchmark::kMicrosecond);

// Opening until the window is shown, then closing; the first iteration is the first opening.
void BM_OpenPreferences (benchmark::State& state)
{
    juce::Component owner;
    owner.setSize (960, 540);

    for (auto _ : state)
    {
        PreferencesDialog prefs (owner);
        prefs.open();
        benchmark::DoNotOptimize (prefs.getWindow());
        state.PauseTiming();
        prefs.getWindow()->setVisible (false);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenPreferences)->Unit (benchmark::kMillisecond)->Iterations (1)->Name ("BM_OpenPreferences/first");
BENCHMARK (BM_OpenPreferences)->Unit (benchmark::kMillisecond);
} // namespace
