// The VST3 folders from the Windows environment, the module inside a bundle, the scanner's
// name and the roaming application-data folder.
#include "library/PluginFolders.h"
#include "library/PluginScan.h"
#include "library/PluginScanDatabase.h"
#include "library/SubprocessScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <optional>

namespace
{
// Writes a file, making its folders first.
bool writeFile (const juce::File& file, const juce::String& text)
{
    // createDirectory also succeeds when the folder already exists, so several files can be
    // written under one parent.
    return file.getParentDirectory().createDirectory() && file.replaceWithText (text);
}

// Sets (or with no value, removes) environment variables for its lifetime.
class Environment
{
public:
    // Runs in name order and puts back each variable's value from before its first set; a variable
    // that was unset then is removed again.
    ~Environment()
    {
        for (auto& [name, value] : saved)
            set (name, value);
    }

    void set (const juce::String& name, std::optional<juce::String> value)
    {
        // Only the first set of a name records its original value, so setting the same name
        // several times still restores the value from before this object existed.
        if (saved.find (name) == saved.end())
        {
            // 32768 wide characters covers the largest environment value. A length of 0 means
            // unset or empty, so an empty variable is restored as removed.
            wchar_t buffer[32768];
            const auto length = ::GetEnvironmentVariableW (name.toWideCharPointer(), buffer, 32768);
            saved[name] = length > 0 ? std::optional<juce::String> (juce::String (buffer)) : std::nullopt;
        }

        // The framework reads the process's environment block.
        ::SetEnvironmentVariableW (name.toWideCharPointer(), value ? value->toWideCharPointer() : nullptr);
    }

private:
    // Maps each name to its original value, or to nullopt when it had none.
    std::map<juce::String, std::optional<juce::String>> saved;
};

juce::StringArray pathsOf (const juce::Array<juce::File>& folders)
{
    juce::StringArray paths;

    for (auto& folder : folders)
        paths.add (folder.getFullPathName());

    return paths;
}
} // namespace

// Expected order is ProgramFiles, ProgramFiles(x86), LOCALAPPDATA\Programs\Common, then APPDATA,
// each with its own tail. CLAP has no Windows folders at all.
TEST (PluginFoldersWindows, FoldersComeFromTheFourVariablesInOrder)
{
    Environment environment;
    environment.set ("ProgramFiles", "D:\\Apps");
    environment.set ("ProgramFiles(x86)", "D:\\Apps32");
    environment.set ("LOCALAPPDATA", "E:\\Users\\u\\AppData\\Local");
    environment.set ("APPDATA", "E:\\Users\\u\\AppData\\Roaming");

    EXPECT_EQ (pathsOf (platformPluginFolders ("VST3")),
               (juce::StringArray { "D:\\Apps\\Common Files\\VST3", "D:\\Apps32\\Common Files\\VST3",
                                    "E:\\Users\\u\\AppData\\Local\\Programs\\Common\\VST3", "E:\\Users\\u\\AppData\\Roaming\\VST3" }));
    EXPECT_TRUE (platformPluginFolders ("CLAP").isEmpty());

    // Unset or empty ones add nothing; ProgramFiles falls back to C:\Program Files; a relative
    // path is no folder.
    environment.set ("ProgramFiles", std::nullopt);
    // An empty value is treated like an unset one. The relative LOCALAPPDATA is dropped, and the
    // removed ProgramFiles falls back to C:\Program Files.
    environment.set ("ProgramFiles(x86)", "");
    environment.set ("LOCALAPPDATA", "relative\\path");
    environment.set ("APPDATA", std::nullopt);
    EXPECT_EQ (pathsOf (platformPluginFolders ("VST3")), juce::StringArray { "C:\\Program Files\\Common Files\\VST3" });
}

TEST (PluginFoldersWindows, TheScanSearchesEachFolderOnceIgnoringCase)
{
    Environment environment;
    juce::VST3PluginFormat format;
    const auto defaults = format.getDefaultLocationsToSearch();
    ASSERT_GT (defaults.getNumPaths(), 0);

    // The same folder as a default, spelt in other case, is not added again.
    juce::File programFilesDefault;

    // Finds the default ending in \Common Files\VST3. Going up two parents gives its Program Files
    // folder, which is upper-cased so that the environment folder differs from the default only in
    // case.
    for (int i = 0; i < defaults.getNumPaths(); ++i)
        if (defaults[i].getFullPathName().endsWithIgnoreCase ("\\Common Files\\VST3"))
            programFilesDefault = defaults[i];

    ASSERT_NE (programFilesDefault, juce::File());
    environment.set ("ProgramFiles", programFilesDefault.getParentDirectory().getParentDirectory().getFullPathName().toUpperCase());
    environment.set ("APPDATA", "F:\\Roaming");
    environment.set ("ProgramFiles(x86)", std::nullopt);
    environment.set ("LOCALAPPDATA", std::nullopt);

    // pluginFoldersOf merges the format's defaults with the environment folders. Only
    // F:\Roaming\VST3 is new here, because the other two variables are removed.
    const auto folders = pluginFoldersOf (format);
    auto paths = pathsOf (folders);

    for (int i = 0; i < defaults.getNumPaths(); ++i)
        EXPECT_TRUE (folders.contains (defaults[i])) << defaults[i].getFullPathName();

    EXPECT_TRUE (paths.contains ("F:\\Roaming\\VST3"));
    // One more than the defaults: the upper-cased Program Files folder was not added a second
    // time.
    EXPECT_EQ (folders.size(), defaults.getNumPaths() + 1) << paths.joinIntoString (";");

    // File equality ignores case on Windows, while StringArray::indexOf does not. A folder listed
    // twice in different case would therefore be found by File at an earlier index than its own
    // string.
    for (auto& path : paths)
        EXPECT_EQ (folders.indexOf (juce::File (path)), paths.indexOf (path)) << path << " listed twice";

    const auto search = buildSearchPath (format, "VST3");
    // The search path passed to the scan holds exactly the merged folders.
    EXPECT_EQ (search.getNumPaths(), folders.size());
}

// A bundle folder resolves to the module of the same name under Contents\x86_64-win. An empty
// bundle folder, or a single-file .vst3, is returned as given.
TEST (PluginFoldersWindows, ABundleIsScannedThroughItsModule)
{
    const auto root = juce::File::createTempFile ("vxbundle");
    const auto bundle = root.getChildFile ("Some Effect.vst3");
    const auto module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile ("Some Effect.vst3");
    ASSERT_TRUE (writeFile (module, "not really a module"));
    const auto empty = root.getChildFile ("Empty.vst3");
    ASSERT_TRUE (empty.createDirectory());
    const auto single = root.getChildFile ("Old.vst3");
    ASSERT_TRUE (writeFile (single, "old single file"));

    EXPECT_EQ (pluginFileToScan (bundle.getFullPathName()), module.getFullPathName());
    EXPECT_EQ (pluginFileToScan (empty.getFullPathName()), empty.getFullPathName());
    EXPECT_EQ (pluginFileToScan (single.getFullPathName()), single.getFullPathName());
    root.deleteRecursively();
}

// The scanner is only looked for under the .exe name. When both exist, the copy in Resources wins
// over the one beside the module.
TEST (PluginFoldersWindows, TheScannerIsTheExeInTheBundlesResources)
{
    const auto root = juce::File::createTempFile ("vxscanner");
    const auto module = root.getChildFile ("Vellmox FX.vst3/Contents/x86_64-win/Vellmox FX.vst3");
    ASSERT_TRUE (writeFile (module, "module"));
    EXPECT_EQ (findScannerProgram (module), juce::File());

    // The Linux name is not taken on Windows; beside the module, then in Resources.
    ASSERT_TRUE (writeFile (root.getChildFile ("Vellmox FX.vst3/Contents/Resources/VellmoxScanner"), "x"));
    EXPECT_EQ (findScannerProgram (module), juce::File());
    const auto beside = module.getSiblingFile ("VellmoxScanner.exe");
    ASSERT_TRUE (writeFile (beside, "x"));
    EXPECT_EQ (findScannerProgram (module), beside);
    const auto resources = root.getChildFile ("Vellmox FX.vst3/Contents/Resources/VellmoxScanner.exe");
    ASSERT_TRUE (writeFile (resources, "x"));
    EXPECT_EQ (findScannerProgram (module), resources);
    root.deleteRecursively();
}

// Checks that the framework's application-data folder is the folder APPDATA names, which is the
// roaming one.
TEST (PluginFoldersWindows, ApplicationDataIsTheRoamingFolder)
{
    wchar_t roaming[MAX_PATH] {};
    ASSERT_GT (::GetEnvironmentVariableW (L"APPDATA", roaming, MAX_PATH), 0u);
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), juce::File (juce::String (roaming)));
}

TEST (PluginFoldersWindows, ABundleInAnEnvironmentFolderIsScannedThroughItsModule)
{
    const auto scanner = juce::File (VELLMOX_PRODUCT_DIR).getChildFile ("Vellmox FX.vst3/Contents/Resources/VellmoxScanner.exe");
    const auto chatty = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("VxChattyModule.vst3");
    ASSERT_TRUE (scanner.existsAsFile());
    ASSERT_TRUE (chatty.existsAsFile());

    const auto root = juce::File::createTempFile ("vxscan");
    const auto roaming = root.getChildFile ("Roaming");
    // The bundle and module names contain non-ASCII characters, so the path has to survive as
    // Unicode all the way into the scanner process.
    const auto name = juce::String::fromUTF8 ("Chätty \xce\xa9.vst3");
    const auto module = roaming.getChildFile ("VST3").getChildFile (name).getChildFile ("Contents/x86_64-win").getChildFile (name);
    ASSERT_TRUE (module.getParentDirectory().createDirectory());
    ASSERT_TRUE (chatty.copyFileTo (module));
    const auto mark = root.getChildFile ("loaded");

    Environment environment;
    // With APPDATA set to the temporary Roaming folder, Roaming\VST3 becomes one of the scan
    // folders, as the first test shows.
    environment.set ("APPDATA", roaming.getFullPathName());
    // The test relies on the module creating the file named by VXCHATTY_MARK when it is loaded;
    // that file appearing is the proof of the load.
    environment.set ("VXCHATTY_MARK", mark.getFullPathName());

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    PluginScanDatabase database (formats);
    // The module file sits in x86_64-win, beside Resources, so the scanner search finds the built
    // VellmoxScanner.exe in Resources.
    database.moduleFile = scanner.getParentDirectory().getSiblingFile ("x86_64-win").getChildFile ("Vellmox FX.vst3");
    database.runScan ({});

    EXPECT_TRUE (mark.existsAsFile()) << "the scanner did not load the module";
    const auto log = database.scanLogFile.loadFileAsString();
    // The log line gives the result and the type counts, then a tab and the module path, not the
    // bundle folder that was found in the scan.
    EXPECT_TRUE (log.contains ("OK(0 types, 0 fx)\t" + module.getFullPathName())) << log;
    EXPECT_EQ (database.lastScan.startFailed, 0) << log;
    root.deleteRecursively();
}

TEST (PluginFoldersWindows, TheRunnerJudgesHangingAndEndlessScanners)
{
    // The stand-in program in the scanner's place of a module of its own.
    const auto root = juce::File::createTempFile ("vxrunner");
    const auto module = root.getChildFile ("Vellmox FX.vst3/Contents/x86_64-win/Vellmox FX.vst3");
    const auto program = module.getParentDirectory().getSiblingFile ("Resources").getChildFile ("VellmoxScanner.exe");
    ASSERT_TRUE (program.getParentDirectory().createDirectory());
    // Copying the helper to Resources\VellmoxScanner.exe makes findScannerProgram pick it for this
    // module.
    ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("VxStandInProgram.exe").copyFileTo (program));

    juce::VST3PluginFormat format;
    SubprocessScanner scanner;
    scanner.moduleFile = module;
    // Long enough for a program that Wine starts on a loaded machine to have written something: the
    // steady writer, cut by the time limit well below the size bound, is then judged by its output.
    scanner.timeoutMs = 5000;
    juce::StringArray empty;
    juce::String code;
    scanner.onEmptyOutput = [&] (const juce::String& file) { empty.add (file); };
    scanner.onResult = [&] (const juce::String&, const juce::String& result, const juce::OwnedArray<juce::PluginDescription>&) { code = result; };

    // A writer cut off by the time limit leaves an incomplete document.
    const std::pair<const char*, const char*> cases[] = { { "C:\\nowhere\\ok", "OK" }, { "C:\\nowhere\\hang", "EMPTY" },
                                                          { "C:\\nowhere\\trickle", "BAD_OUTPUT" }, { "C:\\nowhere\\exit-7", "BAD_OUTPUT" } };

    // Every call must return true, even for the hanging program. Each call must also finish within
    // 10 s, so the 5000 ms limit really cuts the run short.
    for (auto& [file, expected] : cases)
    {
        SCOPED_TRACE (file);
        juce::OwnedArray<juce::PluginDescription> found;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (scanner.findPluginTypesFor (format, found, file));
        EXPECT_EQ (code, expected);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
    }

    // Only the hanging program produced no output at all. The trickling writer gave some output,
    // so it counts as bad output, not empty.
    EXPECT_EQ (empty, juce::StringArray { "C:\\nowhere\\hang" });
    root.deleteRecursively();
}
