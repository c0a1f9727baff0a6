#include "base/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace vellmox
{
bool isValidUtf8 (const char* bytes, size_t length) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + length;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        std::uint32_t code = 0, minimum = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1fu; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; minimum = 0x10000; }
        else return false;

        if (end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

namespace
{
struct RawEntry
{
    std::string name;
    struct stat info {};
    bool resolved = false; // false: a dangling link or an entry that vanished
};

// readdir over an open folder; names are kept as bytes and only the valid ones are returned.
std::vector<RawEntry> readFolder (int folderFd)
{
    std::vector<RawEntry> entries;

    const int listFd = ::dup (folderFd);

    if (listFd < 0)
        return entries;

    auto* dir = ::fdopendir (listFd);

    if (dir == nullptr)
    {
        ::close (listFd);
        return entries;
    }

    while (auto* e = ::readdir (dir))
    {
        const std::string name (e->d_name);

        if (name == "." || name == ".." || ! isValidUtf8 (name.data(), name.size()))
            continue;

        RawEntry entry;
        entry.name = name;
        entry.resolved = ::fstatat (folderFd, name.c_str(), &entry.info, 0) == 0;
        entries.push_back (std::move (entry));
    }

    ::closedir (dir);

    std::sort (entries.begin(), entries.end(), [] (const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return entries;
}

int openFolder (const juce::File& folder)
{
    return ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

juce::File childOf (const juce::File& folder, const std::string& name)
{
    const auto path = folder.getFullPathName();
    return juce::File (path + (path.endsWithChar ('/') ? "" : "/") + juce::String::fromUTF8 (name.data(), (int) name.size()));
}

using FileId = std::pair<dev_t, ino_t>;

FileId idOf (const struct stat& info) { return { info.st_dev, info.st_ino }; }
} // namespace

std::vector<DirectoryEntry> listDirectory (const juce::File& folder)
{
    std::vector<DirectoryEntry> result;
    const int fd = openFolder (folder);

    if (fd < 0)
        return result;

    for (auto& raw : readFolder (fd))
    {
        // Pipes, devices, sockets and dangling links are left out.
        if (! raw.resolved || ! (S_ISDIR (raw.info.st_mode) || S_ISREG (raw.info.st_mode)))
            continue;

        DirectoryEntry entry;
        entry.file = childOf (folder, raw.name);
        entry.isDirectory = S_ISDIR (raw.info.st_mode);
        entry.isFile = S_ISREG (raw.info.st_mode);
        result.push_back (std::move (entry));
    }

    ::close (fd);
    return result;
}

namespace
{
juce::Array<juce::File> listWhere (const juce::File& folder, bool DirectoryEntry::* kind)
{
    juce::Array<juce::File> result;

    for (auto& entry : listDirectory (folder))
        if (entry.*kind)
            result.add (entry.file);

    return result;
}
} // namespace

juce::Array<juce::File> listSubfolders (const juce::File& folder) { return listWhere (folder, &DirectoryEntry::isDirectory); }
juce::Array<juce::File> listFiles (const juce::File& folder)      { return listWhere (folder, &DirectoryEntry::isFile); }

juce::StringArray findEntriesWithExtension (const juce::FileSearchPath& path, const juce::String& extension,
                                            const std::function<bool()>& shouldStop)
{
    juce::StringArray results;
    std::set<FileId> visitedFolders, listedEntries;
    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };

    for (int i = 0; i < path.getNumPaths(); ++i)
    {
        // Depth first with a stack of our own: a deep tree costs memory, not the thread's stack.
        std::vector<juce::File> pending { path[i] };

        while (! pending.empty())
        {
            if (stopRequested())
                return results;

            const auto folder = pending.back();
            pending.pop_back();

            const int fd = openFolder (folder);

            if (fd < 0)
                continue;

            struct stat info {};

            if (::fstat (fd, &info) != 0 || ! visitedFolders.insert (idOf (info)).second)
            {
                ::close (fd);
                continue;
            }

            const auto entries = readFolder (fd);
            ::close (fd);

            std::vector<juce::File> subfolders;

            for (auto& entry : entries)
            {
                if (stopRequested())
                    return results;

                if (! entry.resolved)
                    continue;

                const auto file = childOf (folder, entry.name);

                if (file.getFileName().endsWithIgnoreCase (extension))
                {
                    if (listedEntries.insert (idOf (entry.info)).second)
                        results.add (file.getFullPathName());
                }
                else if (S_ISDIR (entry.info.st_mode))
                {
                    subfolders.push_back (file);
                }
            }

            // Reversed onto the stack, so the sub-folders are searched in name order.
            pending.insert (pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }

    return results;
}
} // namespace vellmox
