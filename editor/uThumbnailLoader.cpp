#include "uThumbnailLoader.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QRunnable>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Room for about 600 thumbnails of 150 x 180 (the cost is counted in kilobytes).
constexpr int kCacheKilobytes = 64 * 1024;

} // namespace

TThumbnailLoader::TThumbnailLoader(QSize boxSize, QObject *parent) : QObject(parent), FboxSize(boxSize)
{
    Fcache.setMaxCost(kCacheKilobytes);
}

TThumbnailLoader::~TThumbnailLoader()
{
    {
        QMutexLocker lock(&Fmutex);
        Fstopping = true;
        Fqueue.clear();
    }
    Fpool.waitForDone();
}

QImage TThumbnailLoader::DecodeScaled(const QString &path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage TThumbnailLoader::thumbnail(const QString &path)
{
    if (const QImage *image = Fcache.object(path))
        return *image;
    request(path);
    return QImage();
}

void TThumbnailLoader::request(const QString &path)
{
    if (path.isEmpty() || Fcache.contains(path) || Ffailed.contains(path))
        return;
    QMutexLocker lock(&Fmutex);
    if (Fpending.contains(path)) {
        // Asked again while still queued: move it to the front of the line.
        auto it = std::find(Fqueue.begin(), Fqueue.end(), path);
        if (it != Fqueue.end()) {
            Fqueue.erase(it);
            Fqueue.push_back(path);
        }
        return;
    }
    Fpending.insert(path);
    Fqueue.push_back(path);
    lock.unlock();
    startWorkers();
}

void TThumbnailLoader::startWorkers()
{
    QMutexLocker lock(&Fmutex);
    const int wanted = qMin(Fpool.maxThreadCount(), int(Fqueue.size()));
    while (Fworkers < wanted) {
        ++Fworkers;
        Fpool.start([this] { work(); });
    }
}

void TThumbnailLoader::work()
{
#ifdef Q_OS_LINUX
    // Decoding yields to the user-interface thread when the cores are busy, so the window
    // keeps answering while hundreds of thumbnails are made.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
#endif
    for (;;) {
        QString path;
        quint64 generation;
        {
            QMutexLocker lock(&Fmutex);
            if (Fstopping || Fqueue.empty()) {
                --Fworkers;
                return;
            }
            path = Fqueue.back();
            Fqueue.pop_back();
            generation = Fgeneration;
        }
        const QImage image = DecodeScaled(path, FboxSize);
        // The destructor waits for the workers, so `this` outlives the queued call's posting;
        // a call still queued when the loader dies is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, path, image, generation] { finished(path, image, generation); }, Qt::QueuedConnection);
    }
}

void TThumbnailLoader::finished(const QString &path, const QImage &image, quint64 generation)
{
    if (generation != Fgeneration)
        return;
    Fpending.remove(path);
    if (image.isNull()) {
        Ffailed.insert(path);
        emit failed(path);
        return;
    }
    Fcache.insert(path, new QImage(image), qMax(1, int(image.sizeInBytes() / 1024)));
    emit thumbnailReady(path);
}

void TThumbnailLoader::cancelPending()
{
    QMutexLocker lock(&Fmutex);
    for (const QString &path : Fqueue)
        Fpending.remove(path);
    Fqueue.clear();
}

void TThumbnailLoader::clear()
{
    QMutexLocker lock(&Fmutex);
    Fqueue.clear();
    ++Fgeneration;
    Fpending.clear();
    Fcache.clear();
    Ffailed.clear();
}

void TThumbnailLoader::waitForDone()
{
    Fpool.waitForDone();
}
