// VellmoxScanner --plugin-scanner <format name> <plug-in file>
//
// Prints one "PLUGINS" document with the descriptions of every plug-in type in the file on the
// standard output, then exits with status 0. Whatever the plug-in itself prints while it is
// loaded goes to the standard error instead, so that it cannot spoil the document. The document
// is written while the framework still runs: a plug-in that crashes or hangs while it is
// unloaded at shutdown can no longer take the result with it.
#include "base/SafeXml.h"
#include "base/XmlChildren.h"
#include "scanner/ScannerPlatform.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
void writeDocument (const juce::XmlElement& root, FILE* document)
{
    const auto text = root.toString();
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), document);
    std::fflush (document);
}
} // namespace

int scanPluginFile (const juce::String& formatName, const juce::String& file)
{
    auto* document = takeStandardOutputForDocument();

    juce::ScopedJuceInitialiser_GUI framework;
    juce::OwnedArray<juce::PluginDescription> found;
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());

    for (auto* format : manager.getFormats())
    {
        if (format->getName() == formatName)
        {
            format->findAllTypesForFile (found, file);
            break;
        }
    }

    juce::XmlElement root ("PLUGINS");

    {
        // The library reads no more classes than this from one file.
        vellmox::XmlChildAppender children (root);
        const auto count = std::min ((size_t) found.size(), vellmox::maxScannedPluginClasses);

        for (size_t i = 0; i < count; ++i)
            children.add (found.getUnchecked ((int) i)->createXml());
    }

    writeDocument (root, document);
    return 0;
}

int main (int argc, char** argv)
{
    if (argc != 4 || std::strcmp (argv[1], "--plugin-scanner") != 0)
        return 0;

    // Arguments that do not arrive as text (on Linux: not UTF-8) cannot be opened through the
    // framework's file names: such a file has nothing to describe.
    juce::String formatName, file;

    if (! readScanArguments (argc, argv, formatName, file))
    {
        writeDocument (juce::XmlElement ("PLUGINS"), takeStandardOutputForDocument());
        return 0;
    }

    return scanPluginFile (formatName, file);
}
