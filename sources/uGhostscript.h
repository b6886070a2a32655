#pragma once
// Finding a Ghostscript installation. A Ghostscript folder is the installation's root, the one
// that holds bin/ and lib/, written without a trailing '/'.

#include <QString>
#include <QStringList>

// The executable in folder/bin/: "gswin32c.exe", else "gswin64c.exe", else "gs"; empty when
// none is there.
QString FindGhostscriptExe(const QString& folder);

// The installation found on this system, or empty.
QString FindGhostscriptFolder();

// The search itself, over a PATH value and the base folders searched with the folder rule
// (each holding gs/<version>/), in order.
QString FindGhostscriptFolderIn(const QString& searchPath, const QStringList& baseFolders);

// The folder rule: base/gs/<entry> with the highest version above 0 in its name ("gs9.05"
// gives 9.05); empty when there is none.
QString FindGhostscriptUnder(const QString& baseFolder);
