#pragma once

// The bounded reading shared by the platforms' file access: an open regular file of a known size
// read through `read (char* buffer, size_t size)`, which returns the bytes it read (fewer only at
// the end of the file, 0 there) or a negative number on failure.
#include "base/FileAccess.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace vellmox::detail
{
constexpr size_t firstPieceBytes = (size_t) 1 << 20;

template <typename Read>
FileReadResult readOpenFile (Read&& read, juce::uint64 size, size_t maxBytes)
{
    FileReadResult result;

    if (size > (juce::uint64) maxBytes)
    {
        result.status = FileReadStatus::tooLarge;
        return result;
    }

    // The size may change while it is read: one byte more than allowed shows a file that grew.
    auto& data = result.data;
    data.setSize ((size_t) size + 1);
    size_t total = 0;

    for (;;)
    {
        const auto got = read (static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (got < 0)
        {
            data.reset();
            result.status = FileReadStatus::failed;
            return result;
        }

        total += (size_t) got;

        if (total > maxBytes)
        {
            data.reset();
            result.status = FileReadStatus::tooLarge;
            return result;
        }

        if (total < data.getSize())
            break;

        data.setSize (std::min (data.getSize() * 2, maxBytes + 1));
    }

    data.setSize (total);
    result.status = FileReadStatus::ok;
    return result;
}

template <typename Read>
FileReadStatus readOpenFileInPieces (Read&& read, juce::uint64 size, size_t maxBytes,
                                     const std::function<bool (const char* data, size_t size)>& consume)
{
    if (size > (juce::uint64) maxBytes)
        return FileReadStatus::tooLarge;

    std::vector<char> buffer;
    size_t pieceSize = firstPieceBytes, total = 0;

    for (;;)
    {
        // Never more than one byte past the bound is read.
        const auto wanted = std::min (pieceSize, maxBytes - total + 1);
        buffer.resize (wanted);
        const auto got = read (buffer.data(), wanted);

        if (got < 0)
            return FileReadStatus::failed;

        if (got == 0)
            return FileReadStatus::ok;

        total += (size_t) got;

        if (total > maxBytes)
            return FileReadStatus::tooLarge;

        if (! consume (buffer.data(), (size_t) got))
            return FileReadStatus::failed;

        if ((size_t) got < wanted)
            return FileReadStatus::ok;

        pieceSize *= 2;
    }
}
} // namespace vellmox::detail
