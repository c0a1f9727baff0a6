#include "base/FileMove.h"

#include "base/FileAccess.h"
#include "base/windows/WindowsFiles.h"

#include <string>
#include <vector>

namespace vellmox
{
namespace
{
// The names in a folder, without "." and ".."; valid is false when one is not valid text.
std::vector<std::wstring> entryNames (const std::wstring& folder, bool& valid)
{
    std::vector<std::wstring> names;
    valid = true;
    WIN32_FIND_DATAW found {};
    const auto search = ::FindFirstFileExW ((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return names;

    do
    {
        const std::wstring name (found.cFileName);

        if (name == L"." || name == L"..")
            continue;

        // An unpaired surrogate makes no text that names the entry again.
        bool paired = true;

        for (size_t i = 0; i < name.size() && paired; ++i)
        {
            const auto c = name[i];

            if (c >= 0xd800 && c <= 0xdbff && i + 1 < name.size() && name[i + 1] >= 0xdc00 && name[i + 1] <= 0xdfff)
                ++i;
            else if (c >= 0xd800 && c <= 0xdfff)
                paired = false;
        }

        if (paired)
            names.push_back (name);
        else
            valid = false;
    }
    while (::FindNextFileW (search, &found));

    ::FindClose (search);
    return names;
}

bool isEmptyFolder (const std::wstring& folder)
{
    const auto attributes = ::GetFileAttributesW (folder.c_str());
    bool valid = true;

    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
           && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && entryNames (folder, valid).empty() && valid;
}

juce::File fileOf (const std::wstring& path) { return juce::File (juce::String (path.c_str())); }

bool copyTree (const std::wstring& source, const std::wstring& target)
{
    const auto attributes = ::GetFileAttributesW (source.c_str());

    // Links (reparse points) and devices stay where they are.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return windows::resolvesToItself (source) && copyRegularFile (fileOf (source), fileOf (target), false)
               && ::DeleteFileW (source.c_str());

    // Into a new folder, or an empty one: never into one that holds anything.
    if (! isEmptyFolder (target) && ! ::CreateDirectoryW (target.c_str(), nullptr))
        return false;

    bool whole = true;

    for (auto& name : entryNames (source, whole))
        whole = copyTree (source + L"\\" + name, target + L"\\" + name) && whole;

    return whole && ::RemoveDirectoryW (source.c_str());
}
} // namespace

bool moveEntry (const juce::File& source, const juce::File& target)
{
    const auto from = windows::widePath (source);
    const auto to = windows::widePath (target);

    if (from.empty() || to.empty())
        return false;

    // Nothing that exists is ever replaced; an empty folder there gives way, as a rename
    // over it would on Linux.
    const bool emptyFolderThere = isEmptyFolder (to);

    if (! emptyFolderThere && (::GetFileAttributesW (to.c_str()) != INVALID_FILE_ATTRIBUTES
                               || ! windows::isMissingError (::GetLastError())))
        return false;

    if (emptyFolderThere && ! ::RemoveDirectoryW (to.c_str()))
        return false;

    if (::MoveFileExW (from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;

    const auto error = ::GetLastError();

    if (error == ERROR_NOT_SAME_DEVICE)
        return copyTree (from, to);

    if (emptyFolderThere)
        ::CreateDirectoryW (to.c_str(), nullptr);

    return false;
}
} // namespace vellmox
