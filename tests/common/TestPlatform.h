#pragma once

// What the shared test main and the test support need from the platform; one implementation
// per platform (tests/common/linux, tests/common/windows).
#include <filesystem>

namespace vellmox::test::platform
{
// First thing in main: how the platform reports faults during the run.
void startRun();

// A fresh, empty folder that holds every file the run makes (the framework's application-data
// and temporary folders below it, where the platform allows); empty when none could be made.
std::filesystem::path makeRunHome();

// Once the command line is read, before the framework starts.
void beforeFramework();

// The run's result, once the framework has shut down.
int finishRun (int result);

// Environment variables that the framework, the fixtures and programs started later see.
void setEnvironment (const char* name, const char* utf8Value);
void unsetEnvironment (const char* name);
} // namespace vellmox::test::platform
