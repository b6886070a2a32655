#pragma once
// The project file: one XML file that keeps a magazine's identity, build options, cover, in-app
// texts, custom properties and its pages with their objects. Files are referred to by full
// path; a path that names no file at load time is looked for under its file name in the
// project file's folder, so a folder moved whole (or an unpacked package) loads again.
//
// Nothing here touches a window: the writer reads the settings object, the custom properties
// and the pages; the reader returns everything it read and changes nothing, so a file that
// fails half-way leaves the magazine on screen as it was. ApplyProjectSettings then copies the
// values the file holds into the settings object.

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uUserConfig.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Everything a project file holds, read back.
struct TProjectData {
    explicit TProjectData(const TUser &current) : settings(current) { }

    // The settings the load started from, with the file's values read over them.
    TUser settings;
    // Without a <cover> element the cover values, the in-app texts and the custom
    // properties of the running magazine stay as they are.
    bool hasCover = false;
    TCustomContent custom;
    // Every page, in file order; resourceImage is the found path. A page whose picture was not
    // found keeps the paths the file names (TImageInfo::pictureMissing tells it).
    std::vector<std::unique_ptr<TImageInfo>> pages;
};

// The path a file is written under when that is not its own: a magazine package renames files
// whose names collide and names them as packed; an import names the folder its files move to.
// Empty paths are never passed.
using TWrittenPaths = std::function<QString(const QString &)>;

// Builds the document and writes it atomically (a failed write leaves any previous file as it
// was). Returns false when the document could not be built; nothing is written then. Throws
// QbError when the file cannot be written. Without writtenPaths every path is written as held.
bool WriteProjectFile(const QString &path, const TUser &settings, const TCustomContent &custom,
                      const TImageInfoList &pages, const TWrittenPaths &writtenPaths = {});

// Where the files a project file names may lie. AsStored: anywhere (the user's own projects).
// InsideFolder: only in the project file's folder (an unpacked package, whose author must not
// reach the receiver's files); see ConfineProjectPaths.
enum class TProjectPaths {
    AsStored,
    InsideFolder
};

// Reads a project file; progress(i, n) runs before page i (1-based) of n is added. Throws
// QbError when the file is missing, not well-formed, lacks a required element or holds a
// required number or boolean that does not parse, and (InsideFolder) when a picture does not
// decode. GIF frames are not extracted here (see TGifEmbeddedInfo::extractFrames). Empty paths
// read as empty.
std::unique_ptr<TProjectData> ReadProjectFile(const QString &path, const TUser &current,
                                              const std::function<void(int, int)> &progress = {},
                                              TProjectPaths paths = TProjectPaths::AsStored);

// Turns every path of data that names a file into the file of that name in folder: the pages'
// pictures, PDFs and sounds, the objects' files and GIF frames (the web addresses of audio and
// video stay as they are). The cover and the three icons are kept only when folder holds them,
// and the keystore and APK paths are dropped, so this computer's defaults apply to what the
// package does not bring. Every picture that exists in folder must decode as one. Empty paths
// stay empty. Throws QbError naming a picture that is none.
void ConfineProjectPaths(TProjectData &data, const QString &folder);

// Copies the values a project file holds (with or without its cover part) into the settings.
void ApplyProjectSettings(const TProjectData &data, TUser &settings);

// Replaces config/ApplicationName of an existing project file, changing nothing else. A file
// without that element is left untouched. Throws QbError when the file cannot be read or written.
void WriteNameInProjectFile(const QString &path, const QString &name);

// A stored path that names no existing file becomes the folder + the stored file name
// (the part after the last '/' or '\'); an existing path is kept. A relative path is taken
// from the folder, never from the current folder of the process.
QString RelocatePath(const QString &storedPath, const QString &folder);

// Booleans and numbers as the project file writes and reads them.
QString ProjectBoolText(bool value);
// "True"/"False" in any case, or a decimal integer (0 false); throws QbError otherwise.
bool ParseProjectBool(const QString &text, const QString &what);
