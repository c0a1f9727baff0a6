#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace vellmox
{
enum class FileReadStatus { ok, missing, notRegular, tooLarge, failed };
struct FileReadResult { FileReadStatus status = FileReadStatus::failed; juce::MemoryBlock data; };

// Opens without waiting (Linux: O_RDONLY|O_NONBLOCK|O_CLOEXEC, then fstat; Windows: CreateFileW,
// then GetFileType == FILE_TYPE_DISK and no folder), refuses anything but a regular file (links
// to regular files are followed; a link to a pipe or device is refused without blocking), then
// reads at most maxBytes (more is tooLarge).
FileReadResult readRegularFile (const juce::File& file, size_t maxBytes);

// The same checks; hands the bytes to consume in pieces (first 1 MB, doubling); consume returns
// false to stop (the result is then failed). Returns the status.
FileReadStatus readRegularFileInPieces (const juce::File& file, size_t maxBytes,
                                        const std::function<bool (const char* data, size_t size)>& consume);

// Streams a regular file to a new path (never replaces an existing one unless asked).
// The copy keeps the source's mode and modification time, and appears under its name only
// once it is whole and flushed to disk.
bool copyRegularFile (const juce::File& source, const juce::File& target, bool replaceExisting);

// Atomic replacement: temporary ".vx" + 8 hex digits in the same folder, flushed (fsync;
// FlushFileBuffers), then renamed over the target (rename and fsync of the folder; MoveFileExW
// with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); keeps an existing target's mode on
// Linux (new file: 0666 less umask); removes our own leftover ".vx????????" regular files at
// least an hour old from that folder first.
bool writeFileAtomically (const juce::File& target, const void* data, size_t size);
// Bytes as File::replaceWithText (text, false, false, "\r\n") writes: UTF-8 without a byte-order
// mark, CR LF line ends.
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);
// Bytes as XmlElement::writeTo (file) writes with a default TextFormat.
bool writeXmlFileAtomically (const juce::File& target, const juce::XmlElement& xml);

// Removes a file, a link, or a folder with all it holds; a link goes itself, never what it
// points at. Windows: an entry whose path resolves to another place (under Wine a Unix link to
// a file, which shows no reparse point and whose delete removes the file it points at) stays,
// with the folders that hold it. True when the entry is gone.
bool removeEntry (const juce::File& entry);
} // namespace vellmox
