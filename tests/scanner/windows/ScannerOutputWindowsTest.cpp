// The Windows scanner program's document: a loaded module's chatter stays off it, and file
// names outside the ANSI code page arrive whole. The module VxChattyModule.vst3 lies beside the
// test program.
#include "library/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{
juce::File scannerProgram()
{
    return juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/Resources/VellmoxScanner.exe");
}

juce::File chattyModule()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("VxChattyModule.vst3");
}

// A start that failed says why: the error of the system call that refused it.
::testing::AssertionResult starts (ScannerChildProcess& process, const juce::StringArray& args)
{
    if (process.start (args))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "start failed, last error " << ::GetLastError();
}

const juce::String emptyDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\r\n\r\r\n<PLUGINS/>\r\r\n");

juce::String scan (const juce::String& file, const juce::String& format = "VST3")
{
    ScannerChildProcess process;
    EXPECT_TRUE (starts (process, { scannerProgram().getFullPathName(), "--plugin-scanner", format, file }));
    const auto output = process.readAllProcessOutput (30000);
    EXPECT_EQ (process.getExitCode(), 0);
    return output;
}
} // namespace

TEST (ScannerOutputWindows, ChatterOfALoadedModuleStaysOffTheDocument)
{
    ASSERT_TRUE (scannerProgram().existsAsFile()) << scannerProgram().getFullPathName();
    ASSERT_TRUE (chattyModule().existsAsFile()) << chattyModule().getFullPathName();

    const auto root = juce::File::createTempFile ("vxscan");
    // A name outside every ANSI code page reaches the program through its wide command line.
    const auto folder = root.getChildFile (juce::String::fromUTF8 ("Plüg-ins \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac"));
    const auto module = folder.getChildFile (juce::String::fromUTF8 ("Chätty \xce\xa9.vst3"));
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (chattyModule().copyFileTo (module));
    const auto mark = root.getChildFile ("loaded");
    ::SetEnvironmentVariableW (L"VXCHATTY_MARK", mark.getFullPathName().toWideCharPointer());

    for (auto file : { chattyModule(), module })
    {
        SCOPED_TRACE (file.getFullPathName());
        mark.deleteFile();
        // Lines end as the standard output's text mode writes "\r\n": CR CR LF.
        EXPECT_EQ (scan (file.getFullPathName()), emptyDocument);
        EXPECT_TRUE (mark.existsAsFile()) << "the module was not loaded";
    }

    ::SetEnvironmentVariableW (L"VXCHATTY_MARK", nullptr);
    root.deleteRecursively();
}

TEST (ScannerOutputWindows, WrongArgumentsPrintNothing)
{
    for (auto args : { juce::StringArray {}, juce::StringArray { "--plugin-scanner", "VST3" },
                       juce::StringArray { "--Plugin-Scanner", "VST3", "x.vst3" },
                       juce::StringArray { "--plugin-scanner", "VST3", "x.vst3", "extra" } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        args.insert (0, scannerProgram().getFullPathName());
        ScannerChildProcess process;
        ASSERT_TRUE (starts (process, args));
        EXPECT_TRUE (process.readAllProcessOutput (30000).isEmpty());
        EXPECT_EQ (process.getExitCode(), 0);
    }

    // A format the program does not know, or a file that is missing, gives the empty document.
    EXPECT_EQ (scan (chattyModule().getFullPathName(), "vst3"), emptyDocument);
    EXPECT_EQ (scan ("C:\\nowhere\\missing.vst3"), emptyDocument);
}
