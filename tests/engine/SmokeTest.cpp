/*
 * Loads the VxTestEffect fixture into a new processor's plug-in slot, then checks that loading
 * succeeds and the hosted instance reports thirteen parameters.
 */
#include "engine/VellmoxProcessor.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

TEST (Smoke, HostsFixture)
{
    VellmoxProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.pluginSlot.loadFromDescription (vellmox::test::describeFixture ("VxTestEffect"), error)) << error;
    EXPECT_EQ (processor.pluginSlot.instance->getParameters().size(), 13); // twelve named ones and the client's "Bypass"
}
