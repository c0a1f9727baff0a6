// Lock changes made with real presses reach the processor at once: after the editor has closed,
// the host's save and the next editor carry them, with the editor's size from its closing.
#include "tests/editor/host/EditorInHost.h"

namespace vellmox::test
{
namespace
{
std::set<int> savedLocks (VellmoxProcessor& p)
{
    std::set<int> locks;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        if (auto* mutation = xml->getChildByName ("MUTATION"))
            for (auto* l : mutation->getChildWithTagNameIterator ("L"))
                locks.insert (l->getIntAttribute ("i"));

    return locks;
}

std::set<int> indicesOf (const std::vector<ParameterRowComponent*>& rows)
{
    std::set<int> indices;

    for (auto* row : rows)
        indices.insert (row->parameterIndex);

    return indices;
}

TEST (EditorInAHostsWindow, LockChangesOutliveTheEditor)
{
    HostWindow host (10, 10, 1200, 800);
    ASSERT_TRUE (host.isValid()) << host.error();
    VellmoxProcessor processor;
    restoreHosting (processor, "VxTestEffect");
    ASSERT_TRUE (processor.mutationEngine.lockedIndices.empty());

    std::set<int> everyRow;
    {
        EditorInHost open (processor, host);
        ASSERT_TRUE (open.opened);
        for (auto* row : open.main().lockList.rows)
            everyRow.insert (row->parameterIndex);
    }
    // The fixture's twelve and the client's "Bypass", but for "Acc Level" (its "cc " lists no row).
    ASSERT_EQ (everyRow.size(), 12u);

    struct Case
    {
        const char* presses;
        // Presses in the open editor; returns the locks they should leave.
        std::function<std::set<int> (EditorInHost&)> press;
    };

    const Case cases[] {
        { "a row's switch", [] (EditorInHost& open)
          {
              auto& list = open.main().lockList;
              EXPECT_TRUE (open.press (list.expandAllButton));
              auto* row = list.content->getVisibleRows().front();
              EXPECT_TRUE (open.press (row->lockSwitch));
              return std::set<int> { row->parameterIndex };
          } },
        { "Lock All", [&] (EditorInHost& open)
          {
              EXPECT_TRUE (open.press (open.main().lockList.lockAllButton));
              return everyRow;
          } },
        { "Unlock All", [] (EditorInHost& open)
          {
              EXPECT_TRUE (open.press (open.main().lockList.unlockAllButton));
              return std::set<int>();
          } },
        { "a group's switch", [] (EditorInHost& open)
          {
              auto& content = *open.main().lockList.content;
              EXPECT_TRUE (open.press (content.headers.getFirst()->lockToggle));
              return indicesOf (content.groups.front().rows);
          } },
        { "a row's switch, with two rows selected", [] (EditorInHost& open)
          {
              auto& list = open.main().lockList;
              EXPECT_TRUE (open.press (list.expandAllButton));
              // The first group is locked whole; the two rows below it are selected and locked.
              const auto rows = list.content->getVisibleRows();
              auto locks = indicesOf (list.content->groups.front().rows);
              auto* first = rows[locks.size()];
              auto* second = rows[locks.size() + 1];
              EXPECT_TRUE (open.press (*first, juce::Point<int> (12, 12)));
              open.hands.key (XK_Control_L, true);
              EXPECT_TRUE (open.press (*second, juce::Point<int> (12, 12)));
              open.hands.key (XK_Control_L, false);
              EXPECT_TRUE (open.press (second->lockSwitch));
              locks.insert (first->parameterIndex);
              locks.insert (second->parameterIndex);
              return locks;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presses);
        std::set<int> expected;
        juce::Point<int> size;
        {
            EditorInHost open (processor, host);
            ASSERT_TRUE (open.opened);
            expected = c.press (open);
            EXPECT_EQ (open.main().lockList.getLockedIndices(), expected);
            size = { open.main().getWidth(), open.main().getHeight() };
        }

        // Closed: the engine has the locks and the processor the closing editor's size.
        EXPECT_EQ (processor.mutationEngine.lockedIndices, expected);
        EXPECT_EQ (juce::Point<int> (processor.editorWidth, processor.editorHeight), size);
        EXPECT_EQ (savedLocks (processor), expected);

        EditorInHost reopened (processor, host);
        ASSERT_TRUE (reopened.opened);
        EXPECT_EQ (reopened.main().lockList.getLockedIndices(), expected);
    }
}
} // namespace
} // namespace vellmox::test
