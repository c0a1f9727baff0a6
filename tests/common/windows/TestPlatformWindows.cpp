// The test main's Windows half: a fresh temporary folder for the run (the Wine prefix of each
// run, scripts/with-wine.sh, gives it fresh application-data folders too), and faults that end
// the program instead of waiting in a dialog box.
#include "tests/common/TestPlatform.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace
{
std::wstring wide (const char* utf8)
{
    const int length = MultiByteToWideChar (CP_UTF8, 0, utf8, -1, nullptr, 0);

    if (length <= 0)
        return {};

    std::wstring result ((size_t) length, L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8, -1, result.data(), length);
    result.resize ((size_t) length - 1);
    return result;
}

void setWide (const wchar_t* name, const wchar_t* value)
{
    // The C run-time's copy (getenv) and the process's own (the framework, child processes).
    _wputenv_s (name, value != nullptr ? value : L"");
    SetEnvironmentVariableW (name, value);
}
} // namespace

namespace vellmox::test::platform
{
void startRun()
{
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

std::filesystem::path makeRunHome()
{
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path (error);

    if (error)
        return {};

    for (unsigned attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = base / (L"vellmox-test-home-" + std::to_wstring (GetCurrentProcessId()) + L"-"
                                    + std::to_wstring (GetTickCount() + attempt));

        if (std::filesystem::create_directory (folder, error))
        {
            setWide (L"TEMP", folder.c_str());
            setWide (L"TMP", folder.c_str());
            return folder;
        }
    }

    return {};
}

void beforeFramework() {}

int finishRun (int result)
{
    return result;
}

void setEnvironment (const char* name, const char* utf8Value)
{
    setWide (wide (name).c_str(), wide (utf8Value).c_str());
}

void unsetEnvironment (const char* name)
{
    setWide (wide (name).c_str(), nullptr);
}
} // namespace vellmox::test::platform
