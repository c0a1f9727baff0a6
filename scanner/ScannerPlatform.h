#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// Moves the standard output aside for the document and points the process's own standard
// output (descriptor 1 with C's and C++'s streams, and on Windows also STD_OUTPUT_HANDLE) at the
// standard error, so that whatever a loaded plug-in prints stays off the document. Returns the
// stream for the document.
FILE* takeStandardOutputForDocument();

// The format name and the file of "VellmoxScanner --plugin-scanner <format> <file>" (argc 4)
// as text: UTF-8 bytes on Linux, the wide command line on Windows, so that any file name the
// platform has arrives whole. False when one of them is no valid text.
bool readScanArguments (int argc, char** argv, juce::String& formatName, juce::String& file);
