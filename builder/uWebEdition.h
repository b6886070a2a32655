// The web edition: the magazine as a website that opens from its folder (a file: address) or from
// any static web host. It is the app's reader page with a web bridge in place of the app's
// native one, the data files and media a build writes, each data file also as a script (pages
// opened from file: may load scripts but not read files), a web app manifest with the app's
// icons and a service worker that keeps what was read for reading offline.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"

#include "uPublishRun.h"
#include "uUserConfig.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace webedition {

// Each step as it starts: its number counted from 1, of count, and its line for the user.
using TStepReport = std::function<void(int number, int count, const QString &text)>;

// How many steps WriteWebEdition reports.
int StepCount(bool zip);
// True when out names a zip file rather than a folder.
bool IsZipOutput(const QString &out);
// True when folder holds a web edition written before (so that writing may replace it).
bool IsWebEditionFolder(const QString &folder);

// Writes the web edition into the folder out, or into the zip file out when it ends in ".zip".
// The site is made aside and put in place whole at the end: a failure or a cancel (through the
// calling thread's TCancelScope) leaves out as it was. An existing out is replaced only when it
// is a web edition written before, or an empty folder. Throws QbError with the text for the
// user (QbCancelled on a cancel).
void WriteWebEdition(const QString &out, const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                     const QString &resourceRoot = QString(), const TStepReport &onStep = {});

// The reader page with the web bridge and the page's title, description, link-card tags,
// manifest and icons put before its own scripts. Texts are escaped for HTML.
QByteArray WithWebBridge(const QByteArray &readerPage, const QString &title, const QString &description,
                         const QString &cardImage);

// A data file as a script that hands its bytes (base64) to the web bridge: name is the file's
// address relative to the site.
QByteArray DataScript(const QString &name, const QByteArray &bytes);

} // namespace webedition

// One WriteWebEdition on a worker thread, so that a window stays responsive, shows the steps as
// they start and can stop it (cancel(): the output stays as it was).
class TWebEditionRun : public TWorkerRun
{
    Q_OBJECT
public:
    // The pages and their objects are read by the worker and must stay unchanged until
    // finished(); the cover and the settings are copied.
    TWebEditionRun(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                   QObject *parent = nullptr);
    ~TWebEditionRun() override;

    // resourceRoot: the templates' folder; empty: the program's Resources/.
    void start(const QString &out, const QString &resourceRoot = QString());

signals:
    void stepStarted(int number, int count, const QString &text);

private:
    TImageInfoList fPages;
    TCoverConfig fCover;
    TUser fSettings;
};
