#include "uPublishRun.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Files beside the destination whose names start with its name: the signing step writes the
// APK under such a name first and renames it into place when it is whole.
QStringList DestinationSiblings(const QString &destPath)
{
    const QFileInfo dest(destPath);
    const QDir folder = dest.absoluteDir();
    if (!folder.exists())
        return {};
    QStringList siblings;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(dest.fileName()))
            siblings.append(name);
    return siblings;
}

} // namespace

QString PublishStepText(TPublishStep step)
{
    // The step lines follow one another in the message table, in the order of the steps.
    constexpr int kMsgFirstStep = 304;
    static_assert(int(TPublishStep::CleanUp) == 10, "one line per step in the message table");
    return Msg(kMsgFirstStep + int(step));
}

void TWorkerRun::startWork(std::function<void()> work)
{
    if (fWorker.joinable()) {
        if (isRunning())
            return;
        fWorker.join();
    }
    fCancel = false;
    fErrorText.clear();
    fOutcome = TOutcome::Running;
    fWorker = std::thread([this, work = std::move(work)] {
        TOutcome outcome = TOutcome::Succeeded;
        QString error;
        {
            TCancelScope scope(&fCancel);
            try {
                work();
            } catch (const QbError &e) {
                outcome = fCancel ? TOutcome::Cancelled : TOutcome::Failed;
                error = e.text();
            } catch (const std::exception &e) {
                outcome = fCancel ? TOutcome::Cancelled : TOutcome::Failed;
                error = QString::fromLocal8Bit(e.what());
            }
        }
        fErrorText = outcome == TOutcome::Failed ? error : QString();
        fOutcome = outcome;
        emit finished();
    });
}

void TWorkerRun::stopWork()
{
    fCancel = true;
    if (fWorker.joinable())
        fWorker.join();
}

TPublishRun::TPublishRun(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings, QObject *parent)
    : TWorkerRun(parent), fPages(pages), fCover(cover), fSettings(settings)
{
}

TPublishRun::~TPublishRun()
{
    stopWork();
}

void TPublishRun::start(const TPublishJob &job)
{
    startWork([this, job] { Run(job); });
}

void TPublishRun::Run(const TPublishJob &job)
{
    const QStringList siblings = DestinationSiblings(job.destPath);
    TPublish publish(fPages, fCover, &fSettings);
    if (!job.resourceRoot.isEmpty())
        publish.setResourceRoot(job.resourceRoot);
    int number = 0;
    publish.onStep = [this, &number](TPublishStep step) {
        // Clean-up comes after the APK is in place: the build has succeeded by then.
        if (step != TPublishStep::CleanUp)
            CheckCancelled();
        emit stepStarted(++number, PublishStepText(step));
    };
    try {
        publish.PublishBook(job.storeFile, job.storePassword, job.keyName, job.keyPassword, job.destPath,
                            job.packagePrefix, job.bookType, job.publishId);
    } catch (...) {
        if (cancelRequested())
            RemoveLeftovers(publish, job, siblings);
        throw;
    }
}

void TPublishRun::RemoveLeftovers(const TPublish &publish, const TPublishJob &job, const QStringList &destSiblings)
{
    // The tools of the build have ended by now (a cancelled run waits for its child), so
    // nothing writes into these files any more.
    if (!publish.buildFolder().isEmpty() && QFileInfo::exists(publish.buildFolder()))
        DeleteFolder(publish.buildFolder());
    // Whatever the build put beside the destination goes; what was there before stays (an APK
    // of an earlier build is replaced only by a complete one).
    const QDir folder = QFileInfo(job.destPath).absoluteDir();
    for (const QString &name : DestinationSiblings(job.destPath))
        if (!destSiblings.contains(name))
            QFile::remove(folder.filePath(name));
}
