// Work that makes big files or folders outside memory (an unpacking's side folder, a build
// folder, an export's archive in the making) removes them when it ends; a run that is killed
// cannot. So such work first reserves a name: TLeftoverGuard writes a note under the work
// folder's ".running/" naming it, with a lock file that names this process. RemoveStaleLeftovers,
// run at start, removes what the notes of ended runs name, and never what a running copy (this
// one, or a command-line build beside the window) still holds.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

class TLeftoverGuard
{
public:
    // Reserves folder + stem + ".part-" + a unique text: every file or folder of folder whose
    // name starts with that belongs to this guard. Throws QbError when the note cannot be
    // written.
    TLeftoverGuard(const QString &folder, const QString &stem);
    // Removes whatever still carries the reserved name (work that keeps its result renames it
    // first), then the note; when something cannot be removed now, the note stays for the next
    // start to finish the removal.
    ~TLeftoverGuard();
    TLeftoverGuard(const TLeftoverGuard &) = delete;
    TLeftoverGuard &operator=(const TLeftoverGuard &) = delete;

    // The reserved name: a full path without a trailing '/'.
    QString path() const { return Fpath; }

private:
    QString Fpath;
    QString Fnote;
    std::unique_ptr<QLockFile> Flock;
};

// Removes the files and folders reserved by runs that ended without removing them, with their
// notes. Returns how many notes were cleared.
int RemoveStaleLeftovers();
