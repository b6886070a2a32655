#pragma once
// Page thumbnails for the page strip, decoded off the user-interface thread at thumbnail size
// (the decoder scales while it decodes, so a 2480 x 3508 JPEG never exists at full size) and
// only when asked for. Finished thumbnails stay in a memory-bounded cache.

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <algorithm>

#include <deque>

class TThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit TThumbnailLoader(QSize boxSize = QSize(150, 180), QObject *parent = nullptr);
    ~TThumbnailLoader() override;

    QSize boxSize() const { return FboxSize; }
    // The cached thumbnail, or a null image after queueing its decoding (thumbnailReady
    // follows). A file that cannot be read gives a null image and failed(path) once.
    QImage thumbnail(const QString &path);
    // Queues the decoding unless the thumbnail is cached or already queued.
    void request(const QString &path);
    bool isCached(const QString &path) const { return Fcache.contains(path); }
    bool hasFailed(const QString &path) const { return Ffailed.contains(path); }
    int pendingCount() const { return int(Fpending.size()); }
    // Drops queued decodings that have not started (the strip scrolled past them).
    void cancelPending();
    // Forgets every thumbnail (files may have changed).
    void clear();
    // Waits for running decodings; for tests and shutdown.
    void waitForDone();

    // The picture at `path` decoded to fit `box`, keeping its aspect ratio; null on failure.
    static QImage DecodeScaled(const QString &path, QSize box);

signals:
    void thumbnailReady(const QString &path);
    void failed(const QString &path);

private:
    void finished(const QString &path, const QImage &image, quint64 generation);
    void startWorkers();
    void work();

    QSize FboxSize;
    QThreadPool Fpool;
    QCache<QString, QImage> Fcache;
    QSet<QString> Fpending; // queued or being decoded (user-interface thread only)
    QSet<QString> Ffailed;
    quint64 Fgeneration = 0;

    // Shared with the workers: paths still to decode, newest last (decoded first, so the
    // items the user looks at now come before the ones scrolled past).
    QMutex Fmutex;
    std::deque<QString> Fqueue;
    int Fworkers = 0;
    bool Fstopping = false;
};
