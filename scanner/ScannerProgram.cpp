// VellmoxScanner --plugin-scanner <format name> <plug-in file>
//
// Prints one "PLUGINS" document with the descriptions of every plug-in type in the file on the
// standard output, then exits with status 0. Whatever the plug-in itself prints while it is
// loaded goes to the standard error instead, so that it cannot spoil the document. The document
// is written while the framework still runs: a plug-in that crashes or hangs while it is
// unloaded at shutdown can no longer take the result with it.
#include "base/DirectoryListing.h"
#include "base/SafeXml.h"
#include "base/XmlChildren.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Moves the standard output aside for the document and points descriptor 1 (and with it C's
// and C++'s standard output) at the standard error. Returns the stream for the document.
FILE* takeStandardOutputForDocument()
{
    std::fflush (stdout);
    const int documentFd = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

    if (documentFd < 0)
        return stdout;

    if (::dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
    {
        ::close (documentFd);
        return stdout;
    }

    if (auto* stream = ::fdopen (documentFd, "w"))
        return stream;

    ::dup2 (documentFd, STDOUT_FILENO);
    ::close (documentFd);
    return stdout;
}

void writeDocument (const juce::XmlElement& root, FILE* document)
{
    const auto text = root.toString();
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), document);
    std::fflush (document);
}

bool isUtf8Argument (const char* argument)
{
    return vellmox::isValidUtf8 (argument, std::strlen (argument));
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

    // Arguments arrive as UTF-8. A name that is not UTF-8 cannot be opened through the
    // framework's file names: such a file has nothing to describe.
    if (! isUtf8Argument (argv[2]) || ! isUtf8Argument (argv[3]))
    {
        writeDocument (juce::XmlElement ("PLUGINS"), takeStandardOutputForDocument());
        return 0;
    }

    return scanPluginFile (juce::String::fromUTF8 (argv[2]), juce::String::fromUTF8 (argv[3]));
}
