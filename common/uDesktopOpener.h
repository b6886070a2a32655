#pragma once
// Opening files, folders and addresses in the desktop's own programs, with the desktop's
// opener (xdg-open) run directly so that its verdict is heard: Qt reports success as soon as
// the opener starts, even when it then finds no browser or file manager. The opener runs
// through the program's process runner (uGlobal.cpp).

#include <QString>
#include <QStringList>

#include <functional>

// The target is a program that ShellOpen starts itself rather than hand to the desktop.
bool IsProgramToStart(const QString& target, const QStringList& arguments = QStringList());
// The opener's command. Empty where the windowing platform has no desktop (offscreen, minimal)
// or no opener is installed; opening is then left to QDesktopServices.
QStringList DesktopOpener();
// Puts a stand-in in place of the opener found on PATH; an empty list undoes it.
void SetDesktopOpener(const QStringList& command);
// Runs `opener` (as DesktopOpener() gave it) on a web address or an absolute path and returns at
// once; `done` runs on the calling thread's event loop with the opener's exit code (-1 when it
// could not start or crashed). The opener lives until it ends, or until the application object
// goes.
void RunDesktopOpener(const QStringList& opener, const QString& target, std::function<void(int exitCode)> done);
