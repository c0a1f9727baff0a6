#include "base/DirectoryListing.h"
#include "base/windows/WindowsFiles.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace vellmox
{
namespace
{
using windows::Handle;

// A real file or folder: its volume and its index there.
using FileId = std::tuple<DWORD, DWORD, DWORD>;

struct RawEntry
{
    std::wstring name;
    bool resolved = false; // false: a dangling link, a device or an entry that vanished
    bool isDirectory = false;
    FileId id {};
};

// Whether the UTF-16 name holds no unpaired surrogate: only such a name makes a String whose
// text names the same entry again.
bool isValidName (const std::wstring& name) noexcept
{
    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto c = name[i];

        if (c >= 0xd800 && c <= 0xdbff)
        {
            if (i + 1 >= name.size() || name[i + 1] < 0xdc00 || name[i + 1] > 0xdfff)
                return false;

            ++i;
        }
        else if (c >= 0xdc00 && c <= 0xdfff)
        {
            return false;
        }
    }

    return true;
}

// What lies at the path, links followed: a folder or a regular disk file, with its id.
bool resolveEntry (const std::wstring& path, RawEntry& entry)
{
    Handle handle (::CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));

    BY_HANDLE_FILE_INFORMATION info {};

    if (! handle.isValid() || ::GetFileType (handle.get()) != FILE_TYPE_DISK
        || ! ::GetFileInformationByHandle (handle.get(), &info))
        return false;

    entry.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.id = { info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow };
    return true;
}

std::wstring childPath (const std::wstring& folder, const std::wstring& name)
{
    return folder + (! folder.empty() && (folder.back() == L'\\' || folder.back() == L'/') ? L"" : L"\\") + name;
}

// The entries of a folder, sorted by name; only names that are valid text are returned.
std::vector<RawEntry> readFolder (const std::wstring& folder)
{
    std::vector<RawEntry> entries;
    WIN32_FIND_DATAW found {};
    const auto search = ::FindFirstFileExW (childPath (folder, L"*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return entries;

    do
    {
        const std::wstring name (found.cFileName);

        if (name == L"." || name == L".." || ! isValidName (name))
            continue;

        RawEntry entry;
        entry.name = name;

        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0)
            entry.resolved = resolveEntry (childPath (folder, name), entry);

        entries.push_back (std::move (entry));
    }
    while (::FindNextFileW (search, &found));

    ::FindClose (search);

    std::sort (entries.begin(), entries.end(), [] (const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
    return entries;
}

juce::File childOf (const juce::File& folder, const std::wstring& name)
{
    const auto path = folder.getFullPathName();
    return juce::File (path + (path.endsWithChar ('\\') ? "" : "\\") + juce::String (name.c_str()));
}

// The folder's own id, when it is a folder.
bool folderId (const std::wstring& folder, FileId& id)
{
    RawEntry entry;

    if (! resolveEntry (folder, entry) || ! entry.isDirectory)
        return false;

    id = entry.id;
    return true;
}
} // namespace

std::vector<DirectoryEntry> listDirectory (const juce::File& folder)
{
    std::vector<DirectoryEntry> result;
    const auto path = windows::widePath (folder);
    FileId id;

    if (path.empty() || ! folderId (path, id))
        return result;

    for (auto& raw : readFolder (path))
    {
        // Devices, pipes and dangling links are left out.
        if (! raw.resolved)
            continue;

        DirectoryEntry entry;
        entry.file = childOf (folder, raw.name);
        entry.isDirectory = raw.isDirectory;
        entry.isFile = ! raw.isDirectory;
        result.push_back (std::move (entry));
    }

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

            const auto folderPath = windows::widePath (folder);
            FileId id;

            if (folderPath.empty() || ! folderId (folderPath, id) || ! visitedFolders.insert (id).second)
                continue;

            std::vector<juce::File> subfolders;

            for (auto& entry : readFolder (folderPath))
            {
                if (stopRequested())
                    return results;

                if (! entry.resolved)
                    continue;

                const auto file = childOf (folder, entry.name);

                if (file.getFileName().endsWithIgnoreCase (extension))
                {
                    if (listedEntries.insert (entry.id).second)
                        results.add (file.getFullPathName());
                }
                else if (entry.isDirectory)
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
