// One build of the signed APK on a worker thread, so that a window stays responsive, shows the
// steps as they start and can stop the build. The build is TPublish::PublishBook unchanged.
#pragma once

#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// The line that names a build step, as the window and quillbox-build show it.
QString PublishStepText(TPublishStep step);
// How many steps a build reports: all but the bundle and APK steps, plus those of the files
// it writes.
constexpr int PublishStepCount(bool apk, bool bundle)
{
    return int(TPublishStep::CleanUp) - 1 + (apk ? 1 : 0) + (bundle ? 1 : 0);
}

// The arguments of PublishBook.
struct TPublishJob {
    QString storeFile;
    QString storePassword;
    QString keyName;
    QString keyPassword;
    QString destPath;
    QString packagePrefix;
    int bookType = TPublish::kBookWithoutAds;
    QString publishId;
    QString resourceRoot; // the templates' folder; empty: the program's Resources/
};

class TPublishRun : public QObject
{
    Q_OBJECT
public:
    enum class TOutcome {
        NotStarted,
        Running,
        Succeeded,
        Failed,
        Cancelled
    };

    // The pages and their objects are read by the worker and must stay unchanged until
    // finished(); the cover and the settings are copied.
    TPublishRun(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                QObject *parent = nullptr);
    // Cancels a running build and waits for its worker.
    ~TPublishRun() override;

    void start(const TPublishJob &job);
    // Asks the build to stop: a running tool is ended through its own process, the build
    // folder is removed, and neither a partly written nor a new APK is left at the destination
    // (an APK that was there before the build stays). finished() follows.
    void cancel();
    bool isRunning() const { return fOutcome.load() == TOutcome::Running; }
    TOutcome outcome() const { return fOutcome.load(); }
    // The failure's text for the user (empty unless the outcome is Failed).
    QString errorText() const { return fErrorText; }

signals:
    // A step started: its number counted from 1 (of PublishStepCount(true, false)) and its line.
    void stepStarted(int number, const QString &text);
    // The worker has ended; outcome() and errorText() hold the result.
    void finished();

private:
    void Run(const TPublishJob &job);
    void RemoveLeftovers(const TPublish &publish, const TPublishJob &job, const QStringList &destSiblings);

    TImageInfoList fPages;
    TCoverConfig fCover;
    TUser fSettings;
    std::atomic_bool fCancel{false};
    std::atomic<TOutcome> fOutcome{TOutcome::NotStarted};
    QString fErrorText;
    std::thread fWorker;
};
