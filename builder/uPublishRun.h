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
#include <functional>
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

// Work on a worker thread that a window can follow and stop: its outcome, the failure's text,
// and finished() once the worker has ended.
class TWorkerRun : public QObject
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

    explicit TWorkerRun(QObject *parent = nullptr) : QObject(parent) { }
    ~TWorkerRun() override { stopWork(); }

    // Asks the work to stop (through the worker's TCancelScope); finished() follows.
    void cancel() { fCancel = true; }
    bool isRunning() const { return fOutcome.load() == TOutcome::Running; }
    TOutcome outcome() const { return fOutcome.load(); }
    // The failure's text for the user (empty unless the outcome is Failed).
    QString errorText() const { return fErrorText; }

signals:
    // The worker has ended; outcome() and errorText() hold the result.
    void finished();

protected:
    // Runs work on a new worker, in a cancel scope of this run (nothing while work runs). What
    // it throws is the failure, or the cancel when one was asked for.
    void startWork(std::function<void()> work);
    bool cancelRequested() const { return fCancel.load(); }
    // Cancels running work and waits for its worker: derived classes call it before their own
    // members, which the work uses, go.
    void stopWork();

private:
    std::atomic_bool fCancel{false};
    std::atomic<TOutcome> fOutcome{TOutcome::NotStarted};
    QString fErrorText;
    std::thread fWorker;
};

class TPublishRun : public TWorkerRun
{
    Q_OBJECT
public:
    // The pages and their objects are read by the worker and must stay unchanged until
    // finished(); the cover and the settings are copied.
    TPublishRun(const TImageInfoList &pages, const TCoverConfig &cover, const TUser &settings,
                QObject *parent = nullptr);
    // Cancels a running build and waits for its worker.
    ~TPublishRun() override;

    // A cancel (cancel()) ends a running tool through its own process and removes the build
    // folder, and neither a partly written nor a new APK is left at the destination (an APK
    // that was there before the build stays).
    void start(const TPublishJob &job);

signals:
    // A step started: its number counted from 1 (of PublishStepCount(true, false)) and its line.
    void stepStarted(int number, const QString &text);

private:
    void Run(const TPublishJob &job);
    void RemoveLeftovers(const TPublish &publish, const TPublishJob &job, const QStringList &destSiblings);

    TImageInfoList fPages;
    TCoverConfig fCover;
    TUser fSettings;
};
