#pragma once

namespace vellmox
{
// The framework's own Xlib connection asks the X server about windows that other clients destroy
// at any moment: the window manager's frame around each of our windows, the host's windows, the
// hosted plug-in's window, and our own windows inside a host's window that the host destroys
// before it detaches the view. It walks the window tree from every one of its windows on each
// ConfigureNotify of the desktop, and from the X input focus on each focus change. Such a request
// fails with BadWindow, and Xlib hands the error to the process's error handler, which belongs to
// the host: Xlib's default and GTK's end the process.
//
// Installs, on the framework's connection alone, an Xlib error converter that drops errors about
// windows that have vanished (BadWindow, BadDrawable), the release of a graphics context or
// pixmap that was never made because its window had vanished (BadGC of FreeGC, BadPixmap of
// FreePixmap) and a focus request refused because its window stopped being viewable meanwhile
// (BadMatch of SetInputFocus), and requests naming atom None (BadAtom whose bad value is 0): on
// a server where no client has interned them yet, the atoms the framework only looks up are None.
// Every other error goes on as before. Message thread; once per connection; nothing without an X display.
void protectFrameworkDisplay();

// How many errors the converter has dropped in this process.
int frameworkDisplayErrorsDropped() noexcept;
} // namespace vellmox
