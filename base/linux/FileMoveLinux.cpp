/*
 * Moves a file or folder on Linux and never replaces anything at the target except an empty
 * folder. A plain rename is tried first. Only when source and target lie on different file systems
 * (EXDEV) does copyTree copy the entry piece by piece: links as links and regular files through
 * copyRegularFile. It removes each source piece once its copy is in place.
 */
#include "base/FileMove.h"

#include "base/DirectoryListing.h"
#include "base/FileAccess.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace vellmox
{
namespace
{
std::vector<std::string> entryNames (const std::string& folder)
{
    std::vector<std::string> names;

    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (auto* e = ::readdir (dir))
        {
            const std::string name (e->d_name);

            if (name != "." && name != "..")
                names.push_back (name);
        }

        ::closedir (dir);
    }

    return names;
}

bool isEmptyFolder (const std::string& folder)
{
    struct stat info {};
    // lstat means a link to an empty folder does not count as an empty folder.
    return ::lstat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && entryNames (folder).empty();
}

bool copyLink (const std::string& source, const std::string& target)
{
    std::vector<char> text (PATH_MAX + 1);
    const auto length = ::readlink (source.c_str(), text.data(), text.size());

    // readlink does not end the text with a zero, and a result that fills the buffer may be cut
    // off, so such a result is refused.
    if (length < 0 || (size_t) length >= text.size())
        return false;

    text[(size_t) length] = 0;
    return ::symlink (text.data(), target.c_str()) == 0 && ::unlink (source.c_str()) == 0;
}

bool copyTree (const std::string& source, const std::string& target)
{
    struct stat info {};

    if (::lstat (source.c_str(), &info) != 0)
        return false;

    if (S_ISLNK (info.st_mode))
        return copyLink (source, target);

    if (S_ISREG (info.st_mode))
        return copyRegularFile (juce::File (juce::String::fromUTF8 (source.c_str())),
                                juce::File (juce::String::fromUTF8 (target.c_str())), false)
               && ::unlink (source.c_str()) == 0;

    if (! S_ISDIR (info.st_mode))
        return false;

    // Into a new folder, or an empty one: never into one that holds anything.
    if (! isEmptyFolder (target))
    {
        if (::mkdir (target.c_str(), 0700) != 0)
            return false;

        ::chmod (target.c_str(), info.st_mode & 07777);
    }

    bool whole = true;

    for (auto& name : entryNames (source))
    {
        if (! isValidUtf8 (name.data(), name.size()))
        {
            // A name that is not valid UTF-8 is not copied; it stays behind and keeps the source
            // folder from being removed.
            whole = false;
            continue;
        }

        // The copy comes before "&& whole", so every child is attempted even after one fails; the
        // source folder is removed only when all of them moved.
        whole = copyTree (source + "/" + name, target + "/" + name) && whole;
    }

    return whole && ::rmdir (source.c_str()) == 0;
}
} // namespace

bool moveEntry (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName().toStdString();
    const auto to = target.getFullPathName().toStdString();

    if (from.empty() || to.empty())
        return false;

    // A rename would replace a file or link there: nothing that exists is ever replaced.
    struct stat existing {};

    if (::lstat (to.c_str(), &existing) == 0 && ! isEmptyFolder (to))
        return false;

    if (std::rename (from.c_str(), to.c_str()) == 0)
        return true;

    return errno == EXDEV && copyTree (from, to);
}
} // namespace vellmox
