#pragma once

#include <juce_core/juce_core.h>

namespace vellmox
{
// Moves a file, folder or link to a path that does not exist yet (or to an empty folder, as a
// rename may). Within one file system this is a rename. Across file systems the tree is copied
// piece by piece: each regular file is copied without replacing anything, keeping its mode and
// time, and its original is removed only once the copy is whole and flushed; links are made
// anew (on Windows links stay where they are); folders left empty are removed. Pipes, devices,
// sockets and entries whose names are not valid text stay where they are, with the folders that
// hold them. True when nothing is left behind.
bool moveEntry (const juce::File& source, const juce::File& target);
} // namespace vellmox
