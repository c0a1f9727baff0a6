#include "library/ChildProcess.h"

#include <windows.h>

#include <vector>

namespace
{
// The pipe's buffer: a scanner's whole document usually fits, so the child never waits on it.
constexpr DWORD pipeBufferBytes = 65536;
// The exit code of a child that kill() ended: the job's processes are terminated with it.
constexpr UINT killedExitCode = 0xC000013Au;

void closeQuietly (HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle (handle);

    handle = nullptr;
}

// One argument quoted as the C run-time's parser reads it back: backslashes are literal except
// before a quote, where they are doubled, and the quote itself is escaped.
void appendQuoted (std::wstring& line, const std::wstring& argument)
{
    if (! argument.empty() && argument.find_first_of (L" \t\n\v\"") == std::wstring::npos)
    {
        line += argument;
        return;
    }

    line += L'"';

    for (size_t i = 0;; ++i)
    {
        size_t backslashes = 0;

        while (i < argument.size() && argument[i] == L'\\')
        {
            ++i;
            ++backslashes;
        }

        if (i == argument.size())
        {
            line.append (backslashes * 2, L'\\');
            break;
        }

        if (argument[i] == L'"')
        {
            line.append (backslashes * 2 + 1, L'\\');
            line += L'"';
        }
        else
        {
            line.append (backslashes, L'\\');
            line += argument[i];
        }
    }

    line += L'"';
}

std::wstring wide (const juce::String& text)
{
    return std::wstring (text.toWideCharPointer());
}

// An inheritable duplicate of a handle of this process; nullptr when there is none.
HANDLE inheritableCopy (HANDLE handle)
{
    HANDLE copy = nullptr;

    if (handle == nullptr || handle == INVALID_HANDLE_VALUE
        || ! ::DuplicateHandle (::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;

    return copy;
}

HANDLE openNullDevice (DWORD access)
{
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    const auto handle = ::CreateFileW (L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// A job that ends every process in it when its last handle closes, and that its processes
// cannot leave.
HANDLE createKillOnCloseJob()
{
    const auto job = ::CreateJobObjectW (nullptr, nullptr);

    if (job == nullptr)
        return nullptr;

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (! ::SetInformationJobObject (job, JobObjectExtendedLimitInformation, &limits, sizeof (limits)))
    {
        ::CloseHandle (job);
        return nullptr;
    }

    return job;
}
} // namespace

struct ScannerChildProcess::Native
{
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE readPipe = nullptr;
    // kill() terminated the job while the child still ran.
    bool terminated = false;
    DWORD exitCode = 0;
};

ScannerChildProcess::ScannerChildProcess() : native (std::make_unique<Native>()) {}

ScannerChildProcess::~ScannerChildProcess()
{
    if (native->process != nullptr && ! reaped)
    {
        kill();
        endGroupAndReap();
    }

    closeQuietly (native->readPipe);
    closeQuietly (native->process);
    // Whatever the child left behind in the job ends with it.
    closeQuietly (native->job);
}

bool ScannerChildProcess::start (const juce::StringArray& args)
{
    if (args.isEmpty() || native->process != nullptr)
        return false;

    std::wstring commandLine;

    for (int i = 0; i < args.size(); ++i)
    {
        if (i > 0)
            commandLine += L' ';

        appendQuoted (commandLine, wide (args[i]));
    }

    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    HANDLE readEnd = nullptr, writeEnd = nullptr;

    if (! ::CreatePipe (&readEnd, &writeEnd, &inherit, pipeBufferBytes))
        return false;

    // Only the child's end is inherited.
    ::SetHandleInformation (readEnd, HANDLE_FLAG_INHERIT, 0);

    HANDLE input = openNullDevice (GENERIC_READ);
    HANDLE error = inheritableCopy (::GetStdHandle (STD_ERROR_HANDLE));

    if (error == nullptr)
        error = openNullDevice (GENERIC_WRITE);

    HANDLE job = createKillOnCloseJob();

    // Nothing else of this process reaches the child, not even handles that other code made
    // inheritable: the child inherits exactly these three.
    std::vector<HANDLE> inherited { writeEnd };

    for (auto handle : { input, error })
        if (handle != nullptr)
            inherited.push_back (handle);

    SIZE_T attributeBytes = 0;
    ::InitializeProcThreadAttributeList (nullptr, 1, 0, &attributeBytes);
    std::vector<char> attributeStorage (attributeBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST> (attributeStorage.data());
    bool haveAttributes = attributeBytes > 0 && ::InitializeProcThreadAttributeList (attributes, 1, 0, &attributeBytes);

    haveAttributes = haveAttributes
                     && ::UpdateProcThreadAttribute (attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                     inherited.size() * sizeof (HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof (startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = writeEnd;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = haveAttributes ? attributes : nullptr;

    PROCESS_INFORMATION info {};
    const auto program = wide (args[0]);
    std::vector<wchar_t> mutableLine (commandLine.begin(), commandLine.end());
    mutableLine.push_back (0);

    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const bool created = job != nullptr && haveAttributes
                         && ::CreateProcessW (program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE,
                                              CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT
                                                  | EXTENDED_STARTUPINFO_PRESENT,
                                              nullptr, nullptr, &startup.StartupInfo, &info);

    if (haveAttributes)
        ::DeleteProcThreadAttributeList (attributes);

    closeQuietly (writeEnd);
    closeQuietly (input);
    closeQuietly (error);

    if (created && ! ::AssignProcessToJobObject (job, info.hProcess))
    {
        ::TerminateProcess (info.hProcess, killedExitCode);
        ::WaitForSingleObject (info.hProcess, INFINITE);
        closeQuietly (info.hThread);
        closeQuietly (info.hProcess);
        closeQuietly (job);
        closeQuietly (readEnd);
        return false;
    }

    if (! created)
    {
        closeQuietly (job);
        closeQuietly (readEnd);
        return false;
    }

    ::ResumeThread (info.hThread);
    closeQuietly (info.hThread);

    std::lock_guard<std::mutex> guard (lock);
    native->process = info.hProcess;
    native->job = job;
    native->readPipe = readEnd;
    native->terminated = false;
    reaped = false;
    killed = false;
    killReason = KillReason::none;
    return true;
}

bool ScannerChildProcess::hasExited() const
{
    return native->process == nullptr || ::WaitForSingleObject (native->process, 0) != WAIT_TIMEOUT;
}

void ScannerChildProcess::endGroupAndReap()
{
    std::lock_guard<std::mutex> guard (lock);

    if (native->process == nullptr || reaped)
        return;

    // What the child left behind in its job goes too.
    ::TerminateJobObject (native->job, killedExitCode);
    ::WaitForSingleObject (native->process, INFINITE);

    DWORD code = 0;
    native->exitCode = ::GetExitCodeProcess (native->process, &code) ? code : (DWORD) -1;
    reaped = true;
}

void ScannerChildProcess::killGroup()
{
    std::lock_guard<std::mutex> guard (lock);

    if (native->process != nullptr && ! reaped)
        ::TerminateJobObject (native->job, killedExitCode);
}

bool ScannerChildProcess::hasOutputPipe() const
{
    return native->readPipe != nullptr;
}

ScannerChildProcess::OutputStep ScannerChildProcess::readOutput (char* into, size_t room, size_t& got, int waitMs, bool ending)
{
    // An anonymous pipe cannot be waited on: what is there is read, and an empty pipe is waited
    // for on the child (whose end wakes the wait), in short waits, since the data's arrival
    // wakes nothing here.
    DWORD available = 0;

    if (! ::PeekNamedPipe (native->readPipe, nullptr, 0, nullptr, &available, nullptr))
        return OutputStep::closed;

    if (available == 0)
    {
        const auto wait = (DWORD) juce::jlimit (1, 2, waitMs);

        if (ending)
            ::Sleep (wait);
        else
            ::WaitForSingleObject (native->process, wait);

        return OutputStep::nothing;
    }

    DWORD read = 0;

    if (! ::ReadFile (native->readPipe, into, (DWORD) juce::jmin ((size_t) available, room), &read, nullptr) || read == 0)
        return OutputStep::closed;

    got = (size_t) read;
    return OutputStep::data;
}

void ScannerChildProcess::waitForExit (int waitMs)
{
    ::WaitForSingleObject (native->process, waitMs < 0 ? INFINITE : (DWORD) waitMs);
}

void ScannerChildProcess::closeOutputPipe()
{
    closeQuietly (native->readPipe);
}

bool ScannerChildProcess::kill (KillReason reason)
{
    std::lock_guard<std::mutex> guard (lock);

    if (native->process == nullptr || reaped)
        return false;

    if (! killed)
        killReason = reason;

    killed = true;

    const bool wasRunning = ::WaitForSingleObject (native->process, 0) == WAIT_TIMEOUT;
    const bool ended = ::TerminateJobObject (native->job, killedExitCode) != 0;
    native->terminated = native->terminated || (wasRunning && ended);
    return ended;
}

bool ScannerChildProcess::isRunning() const
{
    std::lock_guard<std::mutex> guard (lock);
    return native->process != nullptr && ! reaped && ! hasExited();
}

bool ScannerChildProcess::wasKilled() const
{
    std::lock_guard<std::mutex> guard (lock);
    return killed;
}

ScannerChildProcess::KillReason ScannerChildProcess::getKillReason() const
{
    std::lock_guard<std::mutex> guard (lock);
    return killReason;
}

bool ScannerChildProcess::endedBySignal() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reaped && native->terminated && native->exitCode == killedExitCode;
}

int ScannerChildProcess::getExitCode() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reaped && ! (native->terminated && native->exitCode == killedExitCode) ? (int) native->exitCode : -1;
}
