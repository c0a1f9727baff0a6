#include "engine/OwnPluginClass.h"

#include <pluginterfaces/base/funknown.h>

#include <array>
#include <cstdint>

#if ! defined (VELLMOX_MANUFACTURER_CODE) || ! defined (VELLMOX_PLUGIN_CODE)
 #error "the build gives the module's manufacturer and plug-in codes"
#endif

namespace
{
// The framework's VST3 client makes the processor's class id from these two words and the codes.
constexpr std::array<uint32_t, 4> processorClassWords { 0xABCDEF01u, 0x9182FAEBu,
                                                       (uint32_t) VELLMOX_MANUFACTURER_CODE,
                                                       (uint32_t) VELLMOX_PLUGIN_CODE };

// The framework's hash of a range: value * 31 + item, over 32 unsigned bits.
template <typename Items>
int hashOf (const Items& items)
{
    uint32_t value = 0;

    for (const auto item : items)
        value = value * 31u + (uint32_t) item;

    return (int) value;
}
} // namespace

int ownPluginClassUniqueId()
{
    return hashOf (processorClassWords);
}

int ownPluginClassDeprecatedUid()
{
    // The sixteen bytes of the class id as the SDK lays them out on this platform (each word most
    // significant byte first, but the first two words in COM's order on Windows); the bytes are
    // signed, as the SDK's class id holds them, and widen as such.
    const Steinberg::TUID bytes = INLINE_UID (processorClassWords[0], processorClassWords[1],
                                              processorClassWords[2], processorClassWords[3]);
    return hashOf (bytes);
}

bool describesOwnPluginClass (const juce::PluginDescription& description)
{
    // The framework creates the class whose id matches either hash.
    return description.pluginFormatName == "VST3"
        && (description.uniqueId == ownPluginClassUniqueId()
            || description.deprecatedUid == ownPluginClassDeprecatedUid());
}
