/*
 * Redirects descriptor 2 into a temporary file from construction until finish, which restores the
 * saved descriptor and returns the captured text.
 */
#include "tests/common/StandardErrorCapture.h"
#include "tests/common/TestSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vellmox::test
{
StandardErrorCapture::StandardErrorCapture()
    : file (makeTempFolder ("stderr").getChildFile ("stderr.txt"))
{
    // Flushing before the swap keeps earlier buffered text out of the file.
    std::fflush (stderr);
    saved = ::dup (STDERR_FILENO);
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fd, STDERR_FILENO);
    ::close (fd);
}

StandardErrorCapture::~StandardErrorCapture() { finish(); }

juce::String StandardErrorCapture::finish()
{
    if (saved >= 0)
    {
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        // Later calls, the destructor's included, only reread the file.
        saved = -1;
    }

    return file.loadFileAsString();
}
} // namespace vellmox::test
