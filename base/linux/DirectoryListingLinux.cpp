/*
 * Lists folders and searches folder trees on Linux through open descriptors, readdir and stat.
 * readFolder does the shared work: it reads one open folder's names, drops those that are not
 * valid UTF-8, stats each one with links followed, and sorts them by byte order. listDirectory
 * keeps the folders and regular files of one folder. findEntriesWithExtension walks every folder
 * of a search path depth first and tells entries apart by device and inode, so a link loop is
 * entered once and a file reached by two paths is listed once.
 */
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

    // closedir closes the descriptor that fdopendir took, so the stream gets a duplicate and
    // folderFd stays open for fstatat and for the caller to close.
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
        // Flag 0 follows links: a link reports what it points at, and the call fails when that
        // target is gone.
        entry.resolved = ::fstatat (folderFd, name.c_str(), &entry.info, 0) == 0;
        entries.push_back (std::move (entry));
    }

    ::closedir (dir);

    // std::string compares bytes as unsigned values, so "Zeta" sorts before "alpha".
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
    // A root path already ends in a slash, so "/" and "usr" give "/usr", not "//usr".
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

            // fstat of the opened folder gives its device and inode; a folder reached a second
            // time, through a link or an overlapping path entry, is skipped.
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

                // An entry whose name ends in the extension is listed whether it is a folder or a
                // file, and is never descended into; only other folders are searched.
                if (file.getFileName().endsWithIgnoreCase (extension))
                {
                    // listedEntries holds identities, so one file found under two names is listed
                    // once, under the name met first.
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
