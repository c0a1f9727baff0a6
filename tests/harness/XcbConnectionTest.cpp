// The tests' own X reads: a window that another client destroys while a test walks the tree
// is an answer (no children, no bounds), never an X error for the process.
#include "tests/common/XcbConnection.h"

#include <gtest/gtest.h>

#include <algorithm>

using vellmox::test::XcbConnection;

TEST (XcbConnection, AWindowGoneMidWalkIsAnAnswer)
{
    XcbConnection x, other;

    if (x.get() == nullptr || other.get() == nullptr)
        GTEST_SKIP() << "needs an X display";

    // Another client's parent and child, both mapped.
    auto* c = other.get();
    const auto parent = xcb_generate_id (c), child = xcb_generate_id (c);
    ASSERT_TRUE (other.check (xcb_create_window_checked (c, XCB_COPY_FROM_PARENT, parent, other.root(), 10, 20, 300, 200, 0,
                                                         XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr),
                              "CreateWindow"));
    ASSERT_TRUE (other.check (xcb_create_window_checked (c, XCB_COPY_FROM_PARENT, child, parent, 5, 6, 30, 40, 0,
                                                         XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr),
                              "CreateWindow"));
    ASSERT_TRUE (other.check (xcb_map_window_checked (c, child), "MapWindow"));
    ASSERT_TRUE (other.check (xcb_map_window_checked (c, parent), "MapWindow"));

    const auto listed = x.children (parent);
    EXPECT_NE (std::find (listed.begin(), listed.end(), child), listed.end());
    EXPECT_EQ (x.boundsIn (child, parent), juce::Rectangle<int> (5, 6, 30, 40));
    EXPECT_TRUE (x.isViewable (child));

    // Gone between listing and looking.
    ASSERT_TRUE (other.check (xcb_destroy_window_checked (c, child), "DestroyWindow"));
    EXPECT_TRUE (x.children (child).empty());
    EXPECT_EQ (x.boundsIn (child, parent), std::nullopt);
    EXPECT_EQ (x.boundsIn (parent, child), std::nullopt);
    EXPECT_FALSE (x.isViewable (child));
    EXPECT_TRUE (x.children (parent).empty());

    EXPECT_TRUE (other.check (xcb_destroy_window_checked (c, parent), "DestroyWindow"));
}
