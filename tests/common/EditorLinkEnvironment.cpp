// Part of the programs that test the editor: their processors make editors and pull an open
// editor's values before a save, as in the module.
#include "plugin/EditorLink.h"

#include <gtest/gtest.h>

namespace
{
struct EditorLinkEnvironment : public testing::Environment
{
    void SetUp() override { linkEditorToProcessors(); }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment (new EditorLinkEnvironment());
} // namespace
