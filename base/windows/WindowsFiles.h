#pragma once

#include <juce_core/juce_core.h>

#include <windows.h>

#include <string>

// Small helpers of the Windows file layers.
namespace vellmox::windows
{
// Owns one kernel handle.
class Handle
{
public:
    Handle() = default;
    explicit Handle (HANDLE h) noexcept { reset (h); }
    ~Handle() { close(); }
    Handle (Handle&& other) noexcept : handle (other.handle) { other.handle = nullptr; }
    Handle& operator= (Handle&& other) noexcept
    {
        if (this != &other)
        {
            close();
            handle = other.handle;
            other.handle = nullptr;
        }

        return *this;
    }

    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;

    void reset (HANDLE h) noexcept
    {
        close();
        handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

    bool close() noexcept
    {
        const bool closed = handle == nullptr || ::CloseHandle (handle) != 0;
        handle = nullptr;
        return closed;
    }

    bool isValid() const noexcept { return handle != nullptr; }
    HANDLE get() const noexcept { return handle; }

private:
    HANDLE handle = nullptr;
};

inline std::wstring widePath (const juce::File& file)
{
    return std::wstring (file.getFullPathName().toWideCharPointer());
}

inline bool isMissingError (DWORD error) noexcept
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
           || error == ERROR_BAD_NETPATH || error == ERROR_BAD_PATHNAME;
}

// The path the system resolves an open entry to (links followed, "\\?\" form); empty when it
// has none.
inline std::wstring finalPathOfHandle (HANDLE entry)
{
    std::wstring result (MAX_PATH, L'\0');

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto length = ::GetFinalPathNameByHandleW (entry, result.data(), (DWORD) result.size(), FILE_NAME_NORMALIZED);

        if (length == 0)
            return {};

        if (length < result.size())
        {
            result.resize (length);
            return result;
        }

        result.resize ((size_t) length + 1);
    }

    return {};
}

// The same for the entry at a path.
inline std::wstring finalPathOf (const std::wstring& path)
{
    Handle entry (::CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));

    return entry.isValid() ? finalPathOfHandle (entry.get()) : std::wstring();
}

// Whether the entry of that name is itself a file of the folder. Under Wine a Unix link to a
// file shows no reparse point, and every call on its path reaches the file it points at (a
// delete removes that file, wherever it lies): such an entry resolves to another place.
inline bool resolvesToItself (const std::wstring& path)
{
    const auto slash = path.find_last_of (L"\\/");

    if (slash == std::wstring::npos)
        return false;

    const auto folder = finalPathOf (path.substr (0, slash));
    const auto entry = finalPathOf (path);
    const auto expected = folder + path.substr (slash);

    return ! folder.empty() && ! entry.empty()
           && ::CompareStringOrdinal (entry.c_str(), (int) entry.size(), expected.c_str(), (int) expected.size(), TRUE) == CSTR_EQUAL;
}
} // namespace vellmox::windows
