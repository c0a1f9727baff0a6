#include "engine/PluginPathRules.h"

#include "base/EntryNames.h"
#include "base/windows/WindowsFiles.h"

#include <windows.h>

#include <string>

namespace
{
std::wstring wide (const juce::String& text) { return std::wstring (text.toWideCharPointer()); }

// Compared as the file system compares names: ordinal, ignoring case.
bool sameText (const std::wstring& a, const std::wstring& b)
{
    return ! a.empty() && ::CompareStringOrdinal (a.c_str(), (int) a.size(), b.c_str(), (int) b.size(), TRUE) == CSTR_EQUAL;
}

// Whether the path lies below the folder (both without a trailing backslash).
bool isBelow (const std::wstring& path, const std::wstring& folder)
{
    return ! folder.empty() && path.size() > folder.size() + 1 && path[folder.size()] == L'\\'
           && sameText (path.substr (0, folder.size()), folder);
}

std::wstring withoutTrailingSeparators (std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();

    return path;
}

// A plain drive path: "X:\" and parts that are ordinary entry names (no ".", "..", stream,
// device, trailing dot or space, and no "/").
bool isPlainDrivePath (const juce::String& path)
{
    if (path.length() < 4 || ! juce::CharacterFunctions::isLetter (path[0]) || path[0] > 'z'
        || path[1] != ':' || path[2] != '\\')
        return false;

    for (auto& part : juce::StringArray::fromTokens (path.substring (3), "\\", {}))
        if (part.isEmpty() || part == "." || part == ".." || ! vellmox::isOrdinaryEntryName (part))
            return false;

    return true;
}

// The real path of what lies at the path, links resolved, without the "\\?\" prefix; empty
// when it cannot be opened. Opening never waits, a device or pipe gives nothing.
std::wstring finalPath (const std::wstring& path, bool* isRegularFile = nullptr)
{
    const auto handle = ::CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return {};

    std::wstring result;
    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle (handle, &info))
    {
        if (isRegularFile != nullptr)
            *isRegularFile = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;

        result = vellmox::windows::finalPathOfHandle (handle);
    }

    ::CloseHandle (handle);

    if (result.rfind (L"\\\\?\\UNC\\", 0) == 0)
        result = L"\\" + result.substr (7);
    else if (result.rfind (L"\\\\?\\", 0) == 0)
        result = result.substr (4);

    return withoutTrailingSeparators (result);
}

// The bundle folder that holds a module at X.vst3\Contents\x86_64-win\X.vst3; empty otherwise.
std::wstring bundleOf (const juce::String& path)
{
    const juce::File module (path);
    const auto arch = module.getParentDirectory();
    const auto contents = arch.getParentDirectory();
    const auto bundle = contents.getParentDirectory();

    if (arch.getFileName().equalsIgnoreCase ("x86_64-win") && contents.getFileName().equalsIgnoreCase ("Contents")
        && bundle.getFileName().equalsIgnoreCase (module.getFileName()))
        return wide (bundle.getFullPathName());

    return {};
}
} // namespace

bool isPluginPathInFolders (const juce::String& path, const juce::Array<juce::File>& folders)
{
    if (! path.endsWithIgnoreCase (".vst3") || ! isPlainDrivePath (path))
        return false;

    const auto text = wide (path);
    bool isRegularFile = false;
    const auto resolved = finalPath (text, &isRegularFile);

    // The framework loads a module file: the one inside a bundle, or an old single file.
    if (resolved.empty() || ! isRegularFile)
        return false;

    for (auto& folder : folders)
    {
        const auto folderText = withoutTrailingSeparators (wide (folder.getFullPathName()));
        const auto folderResolved = finalPath (folderText);

        if (isBelow (text, folderText) || isBelow (text, folderResolved) || isBelow (resolved, folderResolved))
            return true;
    }

    return false;
}

bool namesSamePlugin (const juce::String& crashListEntry, const juce::String& path)
{
    const auto entry = withoutTrailingSeparators (wide (crashListEntry));
    const auto text = wide (path);
    const auto bundle = bundleOf (path);

    if (sameText (entry, text) || sameText (entry, bundle))
        return true;

    // Only plain drive paths are opened.
    if (! isPlainDrivePath (crashListEntry))
        return false;

    const auto entryResolved = finalPath (entry);

    return ! entryResolved.empty()
           && (sameText (entryResolved, finalPath (text)) || (! bundle.empty() && sameText (entryResolved, finalPath (bundle))));
}
