#pragma once

// The browser window driven through XTest: rows, switches and keys pressed as the user would.
#include "tests/editor/browser/BrowserTestSupport.h"
#include "tests/editor/browser/keys/BrowserHands.h"

namespace vellmox::test
{
class BrowserHandsTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_NE (hands.display, nullptr);
    }

    void TearDown() override
    {
        hands.key (XK_Control_L, false);
        hands.key (XK_Shift_L, false);
        BrowserTest::TearDown();
    }

    void open (const juce::Array<juce::PluginDescription>& descriptions)
    {
        db.knownList.clear();

        for (auto& d : descriptions)
            db.knownList.addType (d);

        db.loadLists();
        openWindow();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return window->isActiveWindow(); }));
    }

    void showAgain()
    {
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return window->isActiveWindow(); }));
    }

    int rowOf (const juce::String& name) { return rowNames (content()).indexOf (name); }

    // A press on a point of a component. Successive presses land 10 or 20 px apart, so that
    // none of them counts as a double-click.
    void press (juce::Component& c, juce::Point<int> local)
    {
        const int shift = (presses++ % 3 - 1) * 10;
        hands.click (c.localPointToGlobal (local.translated (shift, 0)));
    }

    // A press on a row, with a modifier key held when one is given.
    void clickRow (int row, KeySym modifier = NoSymbol)
    {
        auto* r = rowComponent (content(), row);
        ASSERT_NE (r, nullptr);

        if (modifier != NoSymbol)
            hands.key (modifier, true);

        press (*r, { 30, r->getHeight() / 2 });

        if (modifier != NoSymbol)
            hands.key (modifier, false);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return content().listBox.isRowSelected (row); }));
    }

    void clickRow (int row, bool withCtrl) { clickRow (row, withCtrl ? (KeySym) XK_Control_L : (KeySym) NoSymbol); }

    // Presses the row's switch and waits until the plug-in's state has flipped.
    void clickSwitch (int row)
    {
        auto* s = rowSwitch (content(), row);
        ASSERT_NE (s, nullptr);
        const auto d = content().rows[row];
        const bool wasDisabled = db.isDisabled (d);
        press (*s, s->getLocalBounds().getCentre());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return db.isDisabled (d) != wasDisabled; })) << d.name;
    }

    // Return, and the plug-in that it loaded.
    juce::String returnLoads()
    {
        const int before = chosen.size();
        hands.tap (XK_Return);

        if (! runMessageLoopUntil ([&] { return chosen.size() > before; }))
            return "(nothing loaded)";

        return chosen.getLast().name;
    }

    bool keyFilesWritten() const { return db.disabledFile.exists() || db.userTouchedFile.exists(); }

    BrowserHands hands;
    int presses = 0;
};
} // namespace vellmox::test
