#pragma once

// What the scanner program's tests need from the platform; one implementation per platform
// (tests/common/<platform>/ScannerProgramRuns*.cpp).
#include "library/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vellmox::test
{
// The line end of the scanner's document as it reaches the pipe: the document's own "\r\n"
// through the standard output, which on Windows is in text mode and adds a carriage return.
juce::String scannerDocumentLineEnd();

// Whether the child crashed (a signal on Linux; on Windows abort()'s status 3 or an exception
// code) rather than ending normally or being killed. Valid after readAllProcessOutput.
bool endedByCrash (const ScannerChildProcess& process);

// A program file that is no plug-in.
juce::File programThatIsNoPlugin();

// One run of a program whose arguments are no valid text on this platform (bytes that are not
// UTF-8 on Linux, UTF-16 with unpaired surrogates on Windows), which juce::String cannot carry.
struct RawArgumentsRun
{
    std::string label;
    std::string output;
    bool endedNormally = false;
    int exitCode = -1;
};

// Runs the program with each such argument list ("--plugin-scanner", a format, a file) that the
// platform can make: a made-up path and a format name that are no text, and on Linux also a copy
// of the bundle under such a name.
std::vector<RawArgumentsRun> runWithArgumentsThatAreNoText (const juce::File& program, const juce::File& bundle);
} // namespace vellmox::test
