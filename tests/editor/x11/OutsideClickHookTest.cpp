// The outside-click hook: its decision as a table, then real presses through XTest on a private
// X server against a real call-out box, another program's window and a question box.
#include "editor/x11/DesktopX11.h"
#include "editor/x11/OutsideClickHook.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include "tests/common/XTestHands.h"
#include "tests/common/XcbTestSupport.h"

namespace
{
using vellmox::test::runMessageLoopFor;
using vellmox::test::runMessageLoopUntil;

// Each row gives a raw button number, the window under the pointer and the hook's own window as
// plain ids, where 0 means none, and whether a post is expected; for example button 1 over
// 0x600001 with own 0x400001 posts, while button 2 over the same windows does not.
TEST (OutsideClickDecision, Table)
{
    struct Case { int button; unsigned long under, own; bool posts; };
    const Case cases[] = {
        { 1, 0, 0x400001, true },         // bare desktop
        { 3, 0, 0x400001, true },
        { 1, 0x600001, 0x400001, true },  // another top-level window
        { 3, 0x600001, 0x400001, true },
        { 1, 0x400001, 0x400001, false }, // inside the window or one of its children
        { 3, 0x400001, 0x400001, false },
        { 1, 0x600001, 0, true },         // no window given: every left or right press
        { 1, 0, 0, true },
        { 2, 0x600001, 0x400001, false }, // middle, wheel and side buttons never count
        { 4, 0x600001, 0x400001, false },
        { 5, 0, 0x400001, false },
        { 8, 0x600001, 0x400001, false },
        { 9, 0x600001, 0, false },
        { 0, 0x600001, 0x400001, false },
    };

    // The streamed text names the failing row, since the bare comparison would only report true
    // against false.
    for (const auto& c : cases)
        EXPECT_EQ (isOutsidePress (c.button, c.under, c.own), c.posts)
            << "button " << c.button << " under " << c.under << " own " << c.own;
}

// The user's hands in logical coordinates, and windows of "another program".
struct Hands
{
    // XTest moves the pointer in the server's physical pixels, while component bounds are logical,
    // so the point is converted first.
    void moveTo (juce::Point<int> logical)
    {
        const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
        xtest.moveTo (p.x, p.y);
    }

    // The button number comes first here, the reverse of the underlying XTestHands call.
    void button (unsigned int b, bool down) { xtest.button (down, b); }
    void click (unsigned int b) { button (b, true); button (b, false); }

    // The window is made on the separate XcbTestConnection, so it belongs to another client, not
    // to the framework's connection; its area is physical and is returned logical so that moveTo
    // can take it.
    juce::Rectangle<int> openForeignWindow()
    {
        const juce::Rectangle<int> area (900, 600, 200, 150);
        foreignWindow = x.createWindow (area, 0x336699);
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (area);
    }

    vellmox::test::XTestHands xtest;
    vellmox::test::XcbTestConnection x;
    xcb_window_t foreignWindow = XCB_WINDOW_NONE;
};

// Ten rounds of a 10 ms sleep and a drain, about 100 ms in all, read the presses and let the hook
// post its calls while the message loop never runs, so the posted calls stay queued.
void drainWithoutRunningCalls()
{
    for (int i = 0; i < 10; ++i)
    {
        juce::Thread::sleep (10);
        vellmox::DesktopX11::get()->drainEvents();
    }
}

// A 300 by 200 content whose button child covers only part of it, so presses can land on the child
// or on the content's own area.
struct Content : juce::Component
{
    Content()
    {
        addAndMakeVisible (child);
        setSize (300, 200);
        child.setBounds (20, 20, 120, 80);
    }

    juce::TextButton child { "child" };
};

// A call-out box of a real content with a hook around it, as the preset browser uses it.
class OutsideClickHookTest : public ::testing::Test
{
protected:
    // Any failed assertion here ends the test before the body runs, so each test starts with a
    // display, a second connection and raw presses available.
    void SetUp() override
    {
        ASSERT_NE (hands.xtest.display, nullptr);
        ASSERT_TRUE (hands.x.isOpen());
        ASSERT_NE (vellmox::DesktopX11::get(), nullptr);
        ASSERT_TRUE (vellmox::DesktopX11::get()->hasRawPresses());

        auto content = std::make_unique<Content>();
        contentPtr = content.get();
        // The box takes ownership of the content, so contentPtr only observes it while the box
        // lives; the 150 ms loop gives the box its peer before the hook is installed.
        box = &juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 300, 20, 20 }, nullptr);
        runMessageLoopFor (150);
        ASSERT_NE (box->getPeer(), nullptr);

        hook = installOutsideClickHook (box.getComponent(), [this] { ++posts; });
        ASSERT_NE (hook, nullptr);
    }

    // The hook goes before the box is dismissed; then any modal components left over, such as a
    // question box, are exited one by one, with the loop running after each so the exit takes
    // effect.
    void TearDown() override
    {
        removeOutsideClickHook (hook);
        if (box != nullptr)
            box->dismiss();
        runMessageLoopFor (50);
        while (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        {
            if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
                modal->exitModalState (0);
            runMessageLoopFor (20);
        }
    }

    // Presses happen, then the message loop runs long enough for every posted call.
    int postsAfter (const std::function<void()>& presses)
    {
        // The second short loop after the drain runs the calls posted by that late drain too.
        const auto before = posts;
        presses();
        runMessageLoopFor (120);
        vellmox::DesktopX11::get()->drainEvents();
        runMessageLoopFor (20);
        return posts - before;
    }

    juce::Point<int> insideChild() const { return contentPtr->child.getScreenBounds().getCentre(); }
    // Five pixels in from the content's bottom-right corner lies inside the box but outside the
    // child, which ends at 140, 100 of the 300 by 200 content.
    juce::Point<int> insideBoxEdge() const { return contentPtr->getScreenBounds().getBottomRight() - juce::Point<int> (5, 5); }

    Hands hands;
    juce::Component::SafePointer<juce::CallOutBox> box;
    Content* contentPtr = nullptr;
    OutsideClickHook* hook = nullptr;
    int posts = 0;
};

// A window of this same process outside the box counts as outside too, like the bare desktop and
// the foreign window.
TEST_F (OutsideClickHookTest, LeftAndRightPressesOutsidePostOncePerPress)
{
    const auto foreign = hands.openForeignWindow();
    juce::Component hostWindow;
    hostWindow.setBounds (20, 700, 200, 150);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    runMessageLoopFor (100);

    struct Case { const char* where; juce::Point<int> point; unsigned int button; };
    const Case cases[] = {
        { "bare desktop", { 1200, 60 }, 1 },
        { "bare desktop", { 1200, 60 }, 3 },
        { "another program's window", foreign.getCentre(), 1 },
        { "another program's window", foreign.getCentre(), 3 },
        { "another window of this process", hostWindow.getScreenBounds().getCentre(), 1 },
    };

    for (const auto& c : cases)
    {
        hands.moveTo (c.point);
        EXPECT_EQ (postsAfter ([&] { hands.click (c.button); }), 1) << c.where << " button " << c.button;
    }

    // Two presses before the loop runs post two calls.
    hands.moveTo ({ 1200, 60 });
    // Each press posts its own call; two queued presses are not merged into one.
    EXPECT_EQ (postsAfter ([&] { hands.click (1); hands.click (3); }), 2);
}

TEST_F (OutsideClickHookTest, PressesInsideTheBoxAndItsChildrenPostNothing)
{
    int childClicks = 0;
    contentPtr->child.onClick = [&childClicks] { ++childClicks; };

    for (auto point : { insideChild(), insideBoxEdge() })
    {
        hands.moveTo (point);
        EXPECT_EQ (postsAfter ([&] { hands.click (1); hands.click (3); }), 0) << point.toString().toStdString();
    }

    // The presses are not swallowed: they reached the button under the pointer.
    EXPECT_GE (childClicks, 1);
    // The box survived the presses inside it.
    ASSERT_NE (box, nullptr);
}

TEST_F (OutsideClickHookTest, OtherButtonsReleasesAndMotionNeverPost)
{
    hands.moveTo ({ 1200, 60 });
    EXPECT_EQ (postsAfter ([&]
    {
        for (auto b : { 2u, 4u, 5u, 8u, 9u })
            hands.click (b);
        hands.moveTo ({ 1000, 100 });
        hands.moveTo ({ 1100, 200 });
    }), 0);

    // A held left press posts once; the loop runs 80 ms so that post is counted before the release
    // is tested.
    hands.button (1, true);
    runMessageLoopFor (80);
    const auto afterPress = posts;
    EXPECT_EQ (postsAfter ([&] { hands.button (1, false); }), 0);
    EXPECT_EQ (afterPress, 1);
}

// The modal question box is a top-level window of its own, so a press on it counts as outside the
// call-out box.
TEST_F (OutsideClickHookTest, PressOnAQuestionBoxCountsAsOutside)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Delete Preset")
                                      .withMessage ("Are you sure?")
                                      .withButton ("Delete")
                                      .withButton ("Cancel"),
                                  nullptr);
    runMessageLoopFor (150);

    // The name check makes sure the top modal component is the question box and not the call-out
    // box.
    auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (alert, nullptr);
    ASSERT_EQ (alert->getName(), "Delete Preset");
    ASSERT_NE (alert->getPeer(), nullptr);

    hands.moveTo (alert->getScreenBounds().getCentre().translated (0, -10));
    EXPECT_EQ (postsAfter ([&] { hands.click (1); }), 1);
}

// Making the box always on top gives it a new native window; the test expects presses in that new
// window to still count as inside.
TEST_F (OutsideClickHookTest, WindowRecreatedByAlwaysOnTopStillCountsAsInside)
{
    const auto oldHandle = box->getPeer()->getNativeHandle();
    box->setAlwaysOnTop (true);
    runMessageLoopFor (150);
    ASSERT_NE (box->getPeer(), nullptr);
    EXPECT_NE (box->getPeer()->getNativeHandle(), oldHandle);

    hands.moveTo (insideChild());
    EXPECT_EQ (postsAfter ([&] { hands.click (1); }), 0);
    hands.moveTo ({ 1200, 60 });
    EXPECT_EQ (postsAfter ([&] { hands.click (1); }), 1);
}

// The press and release arrive together before the loop runs, and the press still posts exactly
// once within 2 seconds.
TEST_F (OutsideClickHookTest, BackToBackPressAndReleaseStillPosts)
{
    hands.moveTo ({ 1200, 60 });
    hands.click (1); // both reach the connection before the loop runs
    EXPECT_TRUE (runMessageLoopUntil ([this] { return posts == 1; }, 2000));
}

TEST_F (OutsideClickHookTest, RemovedHookPostsNothingAndNullIsHarmless)
{
    removeOutsideClickHook (hook);
    // TearDown then passes null to removeOutsideClickHook, which the next line shows is harmless.
    hook = nullptr;
    removeOutsideClickHook (nullptr);

    hands.moveTo ({ 1200, 60 });
    EXPECT_EQ (postsAfter ([&] { hands.click (1); }), 0);
}

// With no window, left and right presses post while the middle one does not, so three clicks give
// 2; the extra 50 ms would catch a late third post.
TEST (OutsideClickHook, WithoutAWindowEveryPressPosts)
{
    Hands hands;
    int posts = 0;
    auto* hook = installOutsideClickHook (nullptr, [&posts] { ++posts; });
    ASSERT_NE (hook, nullptr);

    hands.moveTo ({ 1200, 60 });
    hands.click (1);
    hands.click (2);
    hands.click (3);
    EXPECT_TRUE (runMessageLoopUntil ([&posts] { return posts == 2; }, 2000));
    runMessageLoopFor (50);
    EXPECT_EQ (posts, 2);
    removeOutsideClickHook (hook);
}

// The owner goes between the press and the posted call: the call reaches it through a weak
// reference and does nothing.
TEST (OutsideClickHook, OwnerDeletedBeforeThePostedCallRuns)
{
    Hands hands;
    // A static counter, because the lambda inside the local struct's constructor cannot capture
    // the test's locals; it is reset here since a static keeps its value across runs.
    static int closesFromPresses = 0;
    closesFromPresses = 0;

    struct Owner : juce::Component
    {
        Owner()
        {
            // The posted call holds only this weak reference, so it can tell whether the owner
            // still exists when it runs.
            juce::Component::SafePointer<Owner> self (this);
            hook = installOutsideClickHook (nullptr, [self]
            {
                if (self != nullptr)
                {
                    ++closesFromPresses;
                    self->close();
                }
            });
        }
        // Removing the hook on destruction stops further posts; close sets the pointer to null, so
        // a second close passes null.
        ~Owner() override { close(); }
        void close() { removeOutsideClickHook (hook); hook = nullptr; }

        OutsideClickHook* hook = nullptr;
    };

    auto owner = std::make_unique<Owner>();
    ASSERT_NE (owner->hook, nullptr);

    hands.moveTo ({ 1200, 60 });
    hands.click (1);
    hands.click (3);
    // Read the presses and post their calls, without running the calls yet.
    drainWithoutRunningCalls();
    // Both calls are already queued when the owner goes; when they run they find the weak
    // reference null and count nothing.
    owner.reset();
    runMessageLoopFor (100);
    EXPECT_EQ (closesFromPresses, 0);

    // With the owner alive, the first posted call closes it and the second finds it closed.
    owner = std::make_unique<Owner>();
    // Both calls are posted before the first runs; the first closes the owner, and the second,
    // with the owner still alive, counts as well and calls close again with a null hook, giving 2.
    hands.click (1);
    hands.click (1);
    drainWithoutRunningCalls();
    runMessageLoopFor (100);
    EXPECT_EQ (closesFromPresses, 2);
    EXPECT_EQ (owner->hook, nullptr);
}
} // namespace
