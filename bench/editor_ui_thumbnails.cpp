// Page strip benchmark: 300 pictures of 2480 x 3508 pixels are added to the strip and scrolled
// through until every thumbnail has been painted. Printed: the time for that, the time that
// decoding the same files at thumbnail size with QImageReader alone takes on the same cores,
// their ratio (target <= 1.5), the longest event-loop stall (target <= 100 ms) and the peak
// memory of the strip phase (target < 400 MB). The pictures are made on the first run and kept
// in the temporary folder.

#include "uImageInfoPool.h"
#include "uPageList.h"
#include "uThumbnailLoader.h"
#include "uThumbnailStrip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kPages = 300;

QString PageFolder()
{
    return QDir::tempPath() + QStringLiteral("/quillbox-bench-pages/");
}

QStringList MakePages()
{
    QDir().mkpath(PageFolder());
    QStringList paths;
    for (int i = 0; i < kPages; ++i)
        paths << PageFolder() + QStringLiteral("page%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
    QStringList missing;
    for (const QString &path : paths)
        if (!QFileInfo::exists(path))
            missing << path;
    if (!missing.isEmpty()) {
        std::printf("making %lld pictures of 2480 x 3508 ...\n", (long long)missing.size());
        std::fflush(stdout);
        QtConcurrent::blockingMap(missing, [](const QString &path) {
            QImage page(2480, 3508, QImage::Format_RGB32);
            QPainter painter(&page);
            QLinearGradient gradient(0, 0, 2480, 3508);
            const int n = QFileInfo(path).baseName().mid(4).toInt();
            gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120, 240));
            gradient.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 160, 120));
            painter.fillRect(page.rect(), gradient);
            painter.setPen(Qt::black);
            QFont font;
            font.setPixelSize(60);
            painter.setFont(font);
            // Lines of text give the JPEG the detail of a real magazine page.
            for (int y = 400; y < 3400; y += 90)
                painter.drawText(
                    200, y, QStringLiteral("Page %1 - the quick brown fox jumps over the lazy dog %2").arg(n).arg(y));
            font.setPixelSize(600);
            painter.setFont(font);
            painter.drawText(page.rect(), Qt::AlignCenter, QString::number(n));
            painter.end();
            page.save(path + QStringLiteral(".part"), "JPG", 85);
            QFile::rename(path + QStringLiteral(".part"), path);
        });
    }
    return paths;
}

long PeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void ResetPeak()
{
    // Writing 5 resets the peak resident size of this process (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Times every event so that a stall can be named.
class TTimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth++ > 0) {
            const bool result = QApplication::notify(receiver, event);
            --depth;
            return result;
        }
        QElapsedTimer t;
        t.start();
        const double cpuBefore = ThreadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        --depth;
        slowestCpu = qMax(slowestCpu, ThreadCpuMs() - cpuBefore);
        if (t.elapsed() > slowest) {
            slowest = t.elapsed();
            slowestWhat = QStringLiteral("event %1 to %2")
                              .arg(int(event->type()))
                              .arg(QString::fromLatin1(receiver->metaObject()->className()));
        }
        return result;
    }
    // Processor time of this thread: tells our own work from waiting for a busy machine.
    static double ThreadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    }
    int depth = 0;
    double slowestCpu = 0;
    qint64 slowest = 0;
    QString slowestWhat;
};

QString LoadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll()) : QStringLiteral("?\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication app(argc, argv);
    const QStringList paths = MakePages();
    const int threads = QThreadPool::globalInstance()->maxThreadCount();

    // Baseline: scaled decoding alone, on as many threads as the strip's loader uses. It runs
    // before and after the strip and the faster run counts, so a busy machine does not flatter
    // the strip.
    auto decodeAlone = [&paths, threads] {
        QElapsedTimer timer;
        timer.start();
        std::atomic_int next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < paths.size(); i = next++)
                    if (TThumbnailLoader::DecodeScaled(paths.at(i), QSize(150, 180)).isNull())
                        std::printf("cannot read %s\n", qPrintable(paths.at(i)));
            });
        for (std::thread &worker : workers)
            worker.join();
        return timer.elapsed();
    };
    QElapsedTimer clock;
    qint64 baselineMs = decodeAlone();

    ResetPeak();
    const long peakBefore = PeakKilobytes();

    TImageInfoPool pool;
    TPageList pages(&pool);
    TThumbnailStrip strip;
    strip.setPageList(&pages);
    strip.resize(220, 900);
    strip.show();
    QCoreApplication::processEvents();

    // The longest time the event loop did not answer, measured by a 5 ms timer.
    QElapsedTimer tick;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QString stallPhase;
    QString phase = QStringLiteral("adding");
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 stall = tick.restart() - 5;
        if (stall > longestStall) {
            longestStall = stall;
            stallPhase = phase;
        }
    });
    tick.start();
    probe.start(5);

    app.slowest = 0;
    app.slowestCpu = 0;
    clock.restart();
    // As the window adds pages: one at a time, letting the strip repaint between them.
    // Where the time of the user-interface thread goes while adding: inside event handling
    // (painting, thumbnails arriving) or in appending the page itself.
    qint64 longestEvents = 0, longestAppend = 0;
    QElapsedTimer step;
    step.start();
    pages.AddPages(paths, 0, QString(), [&](int i, int) {
        longestAppend = qMax(longestAppend, step.restart());
        phase = QStringLiteral("adding page %1").arg(i + 1);
        QCoreApplication::processEvents();
        longestEvents = qMax(longestEvents, step.restart());
    });
    const qint64 addMs = clock.elapsed();
    phase = QStringLiteral("scrolling");

    // Scroll a screen on as soon as every thumbnail on screen is painted.
    QTimer scroller;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        const QModelIndex top = strip.indexAt(QPoint(10, 10));
        const QModelIndex bottom = strip.indexAt(QPoint(10, strip.viewport()->height() - 10));
        const int last = bottom.isValid() ? bottom.row() : pages.count() - 1;
        bool allShown = true;
        for (int row = top.isValid() ? top.row() : 0; row <= last; ++row)
            if (!strip.thumbnailShown(row))
                allShown = false;
        if (allShown)
            strip.verticalScrollBar()->setValue(strip.verticalScrollBar()->value() + strip.viewport()->height());
        if (strip.shownThumbnailCount() >= kPages)
            QCoreApplication::quit();
    });
    scroller.start(2);
    QTimer::singleShot(120000, [] { QCoreApplication::quit(); });
    app.exec();
    const qint64 shownMs = clock.elapsed();
    probe.stop();
    const long peak = PeakKilobytes();
    baselineMs = qMin(baselineMs, decodeAlone());

    std::printf("threads:                         %d\n", threads);
    std::printf("pages:                           %d of %d thumbnails shown\n", strip.shownThumbnailCount(), kPages);
    std::printf("scaled decoding alone:           %lld ms\n", (long long)baselineMs);
    std::printf("adding the pages:                %lld ms\n", (long long)addMs);
    std::printf("all thumbnails shown after:      %lld ms\n", (long long)shownMs);
    std::printf("ratio to decoding alone:         %.2f (target <= 1.5)\n",
                double(shownMs) / qMax<qint64>(1, baselineMs));
    std::printf("longest event-loop stall:        %lld ms (target <= 100), while %s\n", (long long)longestStall,
                qPrintable(stallPhase));
    std::printf("  longest event handling while adding: %lld ms, longest append: %lld ms\n", (long long)longestEvents,
                (long long)longestAppend);
    std::printf("  slowest event: %lld ms, %s; most processor time of one event: %.1f ms\n", (long long)app.slowest,
                qPrintable(app.slowestWhat), app.slowestCpu);
    std::printf("  machine load while measuring: %s", qPrintable(LoadAverage()));
    std::printf("peak memory of the strip phase:  %.1f MB (target < 400; %.1f MB before)\n", peak / 1024.0,
                peakBefore / 1024.0);
    return strip.shownThumbnailCount() >= kPages ? 0 : 1;
}
