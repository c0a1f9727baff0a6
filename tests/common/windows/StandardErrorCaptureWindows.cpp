#include "tests/common/StandardErrorCapture.h"
#include "tests/common/TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace vellmox::test
{
// The C run-time's descriptor 2 for code that writes through it, and the process's standard
// error handle for code that writes to the handle.
StandardErrorCapture::StandardErrorCapture()
    : file (makeTempFolder ("stderr").getChildFile ("stderr.txt"))
{
    std::fflush (stderr);
    saved = ::_dup (2);
    savedHandle = ::GetStdHandle (STD_ERROR_HANDLE);
    const auto fd = ::_wopen (file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ::_dup2 (fd, 2);
    ::_close (fd);
    ::SetStdHandle (STD_ERROR_HANDLE, reinterpret_cast<HANDLE> (::_get_osfhandle (2)));
}

StandardErrorCapture::~StandardErrorCapture() { finish(); }

juce::String StandardErrorCapture::finish()
{
    if (saved >= 0)
    {
        std::fflush (stderr);
        ::SetStdHandle (STD_ERROR_HANDLE, static_cast<HANDLE> (savedHandle));
        ::_dup2 (saved, 2);
        ::_close (saved);
        saved = -1;
    }

    return file.loadFileAsString();
}
} // namespace vellmox::test
