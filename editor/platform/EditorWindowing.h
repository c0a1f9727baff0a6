#pragma once

#include <memory>

namespace juce { class Component; }

namespace vellmox
{
// Makes the framework's windowing fit to run inside a host before an editor makes its first
// window (see each platform's EditorWindowing.cpp). Message thread; once per process.
void prepareEditorWindowing();

// Puts the native windows embedded in a hosted plug-in's editor where its components now are,
// where the platform does not move them with their parents. Message thread.
void placeEmbeddedWindows (juce::Component& hostedEditor);

// While it exists, keeps this process's windows (the editor and every window it opens: browser,
// dialogs, magnifier) painted and served where the framework alone leaves them short on the
// platform. Message thread.
class EditorWindowService
{
public:
    EditorWindowService();
    ~EditorWindowService();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    EditorWindowService (const EditorWindowService&) = delete;
    EditorWindowService& operator= (const EditorWindowService&) = delete;
};
} // namespace vellmox
