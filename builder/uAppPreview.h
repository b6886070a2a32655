// The app preview: the magazine's data files, media and the template's reader page in a folder,
// from which the program's preview window shows the magazine as the app does, without building
// an APK.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uPublish.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TUser;

namespace apppreview {

// The page the preview opens: the reader with a stand-in for the app's native bridge.
constexpr const char *kEntryPage = "index.html";

// Writes into folder (created when missing) what a build puts into the app's assets:
// images.xml, cover.xml, search.xml, contents.xml, cover.png and the media, all through the
// builder's own writers, plus the template's res/ files with the magazine's icons. The template
// is the one the magazine type selects. onStep is told each step as it starts. Answers the
// template's reader page. Throws QbError with the text for the user.
QByteArray WriteReaderFiles(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                            const TUser &settings, const QString &resourceRoot = QString(),
                            const std::function<void(TPublishStep)> &onStep = {});

// Writes into folder (created when missing) what a build puts into the app's assets:
// images.xml, cover.xml, search.xml, cover.png and the media, all through the builder's own
// writers, plus the template's reader (reader.html as shipped, index.html with the bridge
// stand-in) and its res/ files. The template is the one the magazine type selects.
// resourceRoot: the folder holding the templates (the program folder's Resources/ by default).
// Throws QbError with the text for the user.
void WritePreviewFolder(const QString &folder, const TImageInfoList &pages, const TCoverConfig &cover,
                        const TUser &settings, const QString &resourceRoot = QString());

// Writes or reads a whole file; throws QbError naming it.
void WriteFile(const QString &path, const QByteArray &data);
QByteArray ReadFile(const QString &path);

// The reader page with the bridge stand-in put before its own scripts.
QByteArray WithPreviewBridge(const QByteArray &readerPage);

// The media type a file is served with, from its extension.
QByteArray ContentType(const QString &path);

// The file of folder that a relative path names, or empty when it names none that may be served:
// no "..", "." or empty parts, no backslash, and nothing that lies outside folder once links are
// followed.
QString FileInFolder(const QString &folder, const QString &relative);

} // namespace apppreview
