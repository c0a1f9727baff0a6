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
} // namespace vellmox::windows
