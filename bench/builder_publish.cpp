// Builds a magazine of 300 pictures and compares the whole build with the floor measured in
// the same run over the same bytes: copying the pictures, `zip -0` of them, `zipalign` and
// `apksigner` (v1, v2 and v3 signatures and no v4 file, as the build signs). Prints the fixture, each part of
// the floor, the time of each build step and the ratio build / floor, for a build with an
// empty thumbnail cache (cold) and, unless --cold-only, a second build that takes every
// thumbnail from the cache (warm).
//
// Usage: bench_builder_publish [pictures] [megabytes] [--fit] [--noise] [--cold-only]
//   (defaults 300 and 150, or 900 with --fit) Without --fit the pictures are A4 pages at
//   150 dpi and the build keeps them as they are; with --fit they are 4000 x 6000 pictures
//   of about the given size in all, which the build fits to 2560 pixels.
//   The pictures are magazine pages (a headline, columns of small text, two photographs with
//   mild grain), saved at the JPEG quality that brings them to the size asked for; --noise
//   takes per-pixel noise over a checkerboard instead, the worst case for every JPEG the
//   build writes, which no printed page comes near.
//   The benchmark runs with a home folder of its own, so the thumbnail cache starts empty and
//   the user's work folder is left alone. BENCH_KEEP=1 keeps the pictures, key and APK (the
//   folder is printed); BENCH_THUMBNAILS=2 builds without thumbnails.
#include "uBuildCheck.h"
#include "uCoverConfig.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

#include <sys/resource.h>

namespace {

// Wall time, and processor time of this process's threads and its finished children (the
// zip, aligner and signer): on a busy machine the second says what the work costs.
struct TTimes {
    double wall = 0, cpu = 0;
    TTimes &operator+=(const TTimes &o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

class TClock
{
public:
    TClock() { restart(); }
    void restart()
    {
        fWall.start();
        fCpu = cpuNow();
    }
    TTimes elapsed() const { return {fWall.nsecsElapsed() / 1e9, cpuNow() - fCpu}; }
    // Elapsed since the last restart, and restarted.
    TTimes lap()
    {
        const TTimes t = elapsed();
        restart();
        return t;
    }

private:
    static double cpuNow()
    {
        double total = 0;
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u{};
            getrusage(who, &u);
            total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        }
        return total;
    }
    QElapsedTimer fWall;
    double fCpu = 0;
};

// The first three figures of /proc/loadavg: the machine's load, which wall times depend on.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString timesText(const TTimes &t)
{
    return QString::asprintf("%.2f s (CPU %.2f s)", t.wall, t.cpu);
}

QString run(const QStringList &cmd, const QString &dir, const QProcessEnvironment &env = QProcessEnvironment())
{
    int code = 0;
    QString out;
    RunCaptured(cmd, dir, code, out, env);
    if (code != 0)
        throw QbError(cmd.join(' ') + ": " + out);
    return out;
}

QByteArray jpeg(const QImage &img, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(img);
    return data;
}

// The picture as a JPEG of at most `bytes` bytes, at the highest quality in steps of 5 that
// fits (25 when none does); the quality taken is stored in *quality.
QByteArray jpegWithin(const QImage &img, qint64 bytes, int *quality)
{
    for (*quality = 95; *quality > 25; *quality -= 5) {
        QByteArray data = jpeg(img, *quality);
        if (data.size() <= bytes)
            return data;
    }
    return jpeg(img, *quality);
}

// Per-pixel noise over a 40-pixel checkerboard with colour ramps: detail everywhere.
QImage noisePicture(const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int v = int(rng.bounded(64)) + ((x / 40 + y / 40) % 2) * 150;
            line[x] = qRgb(v, (v + x) & 255, (v + y) & 255);
        }
    }
    return img;
}

// A photograph's stand-in in `area` (device pixels): a diagonal gradient with soft coloured
// light spots, and grain of +-grain levels in every pixel, as a printed and scanned photo has.
void drawPhoto(QPainter &p, const QRect &area, QRandomGenerator &rng, int grain, const QColor &from, const QColor &to)
{
    QImage photo(area.size(), QImage::Format_RGB32);
    {
        QPainter q(&photo);
        q.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(0, 0, area.width(), area.height());
        ground.setColorAt(0, from);
        ground.setColorAt(1, to);
        q.fillRect(photo.rect(), ground);
        q.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            const QPointF centre(rng.bounded(area.width()), rng.bounded(area.height()));
            const double radius = (0.1 + rng.bounded(0.3)) * area.width();
            const QColor colour = QColor::fromHsv(rng.bounded(360), 80 + rng.bounded(120), 120 + rng.bounded(130));
            QRadialGradient spot(centre, radius);
            spot.setColorAt(0, colour);
            spot.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
            q.setBrush(spot);
            q.drawEllipse(centre, radius, radius);
        }
    }
    for (int y = 0; y < photo.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(rng.bounded(2 * grain + 1)) - grain;
            line[x] = qRgb(qBound(0, qRed(line[x]) + n, 255), qBound(0, qGreen(line[x]) + n, 255),
                           qBound(0, qBlue(line[x]) + n, 255));
        }
    }
    p.save();
    p.resetTransform();
    p.drawImage(area.topLeft(), photo);
    p.restore();
}

// A magazine page: headline, standfirst, three columns of body text at 8 points (at 150 dpi),
// a large and a small photograph, a folio. Laid out on a page 1240 units wide, as tall as the
// size's shape makes it, and drawn at the size asked for.
QImage magazinePage(const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(252, 251, 247));
    const double scale = size.width() / 1240.0;
    const int height = int(size.height() / scale);
    QRandomGenerator rng(7);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    auto device = [&](const QRect &r) { return p.transform().mapRect(r); };
    const int margin = 80, gap = 30, column = (1240 - 2 * margin - 2 * gap) / 3, width = 1240 - 2 * margin;

    QFont headline(QStringLiteral("Nimbus Sans"));
    headline.setPixelSize(84);
    headline.setBold(true);
    p.setFont(headline);
    p.setPen(QColor(20, 20, 30));
    p.drawText(QRect(margin, 60, width, 120), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("The Quiet Harbour Returns"));
    QFont standfirst(QStringLiteral("Nimbus Roman"));
    standfirst.setPixelSize(34);
    standfirst.setItalic(true);
    p.setFont(standfirst);
    p.setPen(QColor(90, 60, 40));
    p.drawText(QRect(margin, 180, width, 50), Qt::AlignLeft,
               QStringLiteral("How a fishing town rebuilt its quay, one season at a time"));
    p.fillRect(margin, 245, width, 3, QColor(170, 30, 30));

    const QRect large(margin, 275, 2 * column + gap, 560);
    const QRect small(margin + 2 * (column + gap), height * 2 / 3, column, 330);
    drawPhoto(p, device(large), rng, 8, QColor(40, 90, 150), QColor(220, 190, 140));
    drawPhoto(p, device(small), rng, 8, QColor(60, 120, 60), QColor(200, 210, 230));

    static const char *const words[] = {"harbour", "the",     "of",     "and",   "boats",  "quay",    "season",
                                        "council", "stone",   "to",     "a",     "in",     "winter",  "fishermen",
                                        "said",    "town",    "was",    "new",   "tide",   "nets",    "morning",
                                        "market",  "wall",    "storm",  "repair", "we",    "their",   "with",
                                        "for",     "old"};
    QFont body(QStringLiteral("Nimbus Roman"));
    body.setPixelSize(17);
    p.setFont(body);
    p.setPen(QColor(30, 30, 30));
    const int lineHeight = 20;
    for (int c = 0; c < 3; ++c) {
        const int x = margin + c * (column + gap);
        for (int y = c < 2 ? large.bottom() + 25 : large.top(); y + lineHeight <= height - 110; y += lineHeight) {
            const QRect line(x, y, column, lineHeight);
            if (line.intersects(small.adjusted(0, -20, 0, 20)))
                continue;
            QString text;
            for (;;) {
                const QString word = QString::fromLatin1(words[rng.bounded(int(std::size(words)))]);
                if (p.fontMetrics().horizontalAdvance(text + word) > column)
                    break;
                text += word + QLatin1Char(' ');
            }
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text.trimmed());
        }
    }
    QFont folio(QStringLiteral("Nimbus Sans"));
    folio.setPixelSize(20);
    p.setFont(folio);
    p.setPen(QColor(120, 120, 120));
    p.drawText(QRect(margin, height - 80, width, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("12   Coast & Country   Spring issue"));
    return img;
}

struct TBuildFigures {
    TTimes times;
    qint64 apkBytes = 0;
};

// One whole build of the pages into dir/out/bench.apk, with the time of each step.
TBuildFigures build(const QString &dir, const QStringList &files, const QString &store, bool fit, const char *label)
{
    TImageInfoPool pool;
    TImageInfoList pages;
    for (const QString &f : files)
        pages.push_back(pool.put(MakePageRecord(f, 0, kPageFromImage, QString())));
    TUser settings(dir + "UserConfig");
    settings.ApplicationName = "Bench Magazine";
    settings.PackagePrefix = "com.bench.mag";
    settings.packageName = "weekly";
    settings.VersionName = "1.0";
    // Thumbnails are made by default (createThumbnail 0); BENCH_THUMBNAILS=2 leaves them out.
    settings.createThumbnail = qEnvironmentVariableIntValue("BENCH_THUMBNAILS");
    // Without --fit the pictures stay as they are, which is the floor's work; with it they
    // are fitted to the default long side.
    settings.pageLongSide = fit ? 2560 : 0;
    TCoverConfig cover;
    cover.setAddCover(false);

    std::map<TPublishStep, TTimes> stepTimes;
    TPublishStep current = TPublishStep::SelectTemplate;
    TPublish publish(pages, cover, &settings);
    TClock whole, stepClock;
    publish.onStep = [&](TPublishStep s) {
        stepTimes[current] += stepClock.lap();
        current = s;
    };
    publish.PublishBook(store, "secret1", "bench", "secret1", dir + "out/bench.apk", settings.PackagePrefix, 0,
                        QString());
    stepTimes[current] += stepClock.lap();
    TBuildFigures figures;
    figures.times = whole.elapsed();
    figures.apkBytes = QFileInfo(dir + "out/bench.apk").size();
    static const char *const names[] = {"select template", "check and copy template",
                                        "manifest",        "pages, media, thumbnails, images.xml",
                                        "icons",           "search text",
                                        "cover",           "zip",
                                        "app bundle",      "align and sign",
                                        "clean up"};
    std::printf("build, %s:\n", label);
    for (const auto &[s, time] : stepTimes)
        std::printf("  step %-38s %s\n", names[int(s)], qPrintable(timesText(time)));
    std::printf("  whole build %s, APK %.1f MB\n", qPrintable(timesText(figures.times)),
                figures.apkBytes / 1048576.0);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    // A home folder of the benchmark's own: the work folder (and its thumbnail cache) starts
    // empty, and the user's stays untouched.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    // Drawing the fixture's text needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int count = argc > 1 && argv[1][0] != '-' ? atoi(argv[1]) : 300;
    const bool fit = args.contains(QStringLiteral("--fit"));
    const bool noise = args.contains(QStringLiteral("--noise"));
    const bool coldOnly = args.contains(QStringLiteral("--cold-only"));
    const qint64 megabytes = argc > 2 && argv[2][0] != '-' ? atoi(argv[2]) : fit ? 900 : 150;
    try {
        // Benchmarks live beside the program folder (bin/): borrow its templates, tools and texts.
        for (const char *part : {"Resources", "Tools", "Language"}) {
            const QString mine = GetExeFolder() + part;
            if (!QFileInfo::exists(mine))
                QFile::link(GetExeFolder() + "../bin/" + part, mine);
        }
        LoadMessageTable();
        QTemporaryDir tmp;
        tmp.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
        const QString dir = IncludeSlash(tmp.path());
        if (!tmp.autoRemove())
            std::printf("kept: %s\n", qPrintable(dir));

        // Pictures, keystore, settings. Every copy of the picture gets a distinct trailer
        // (readers stop at the end marker), so each is a file of its own to the build.
        const QSize size = fit ? QSize(4000, 6000) : QSize(1240, 1754);
        int quality = 0;
        const QByteArray picture = jpegWithin(noise ? noisePicture(size) : magazinePage(size),
                                              megabytes * 1024 * 1024 / count, &quality);
        QStringList files;
        qint64 total = 0;
        QDir().mkpath(dir + "pictures");
        for (int i = 1; i <= count; ++i) {
            const QString path = dir + QStringLiteral("pictures/page%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(picture);
            f.write(QByteArray::number(i).repeated(64));
            total += f.size();
            files << path;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BENCH_PASS", "secret1");
        const QString store = dir + "bench.key";
        run({"keytool", "-genkeypair", "-keystore", store, "-alias", "bench", "-keyalg", "RSA", "-keysize", "2048",
             "-validity", "400", "-storepass:env", "BENCH_PASS", "-keypass:env", "BENCH_PASS", "-dname", "CN=Bench"},
            dir, env);
        std::printf("fixture: %s, %d x %d, JPEG quality %d (%s)\n",
                    noise ? "noise over a checkerboard (--noise)" : "magazine page (text columns, two photographs)",
                    size.width(), size.height(), quality, fit ? "fitted to 2560 pixels" : "kept as they are");
        std::printf("magazine: %d pictures, %.1f MB\n", count, total / 1048576.0);
        std::printf("load average before: %s\n", qPrintable(loadAverage()));

        // Floor: copy, zip -0, zipalign, apksigner v1+v2+v3.
        TClock clock;
        QDir().mkpath(dir + "floor/assets");
        for (int i = 0; i < files.size(); ++i)
            QFile::copy(files[i], dir + QStringLiteral("floor/assets/image%1.jpg").arg(i + 1));
        const TTimes copyTime = clock.lap();
        run({"zip", "-q", "-0", "-r", dir + "floor.zip", "assets"}, dir + "floor");
        const TTimes zipTime = clock.lap();
        run({"zipalign", "-f", "4", dir + "floor.zip", dir + "floor-aligned.zip"}, dir);
        const TTimes alignTime = clock.lap();
        run({"apksigner", "sign", "--ks", store, "--ks-key-alias", "bench", "--ks-pass", "env:BENCH_PASS",
             "--key-pass", "env:BENCH_PASS", "--min-sdk-version", "21", "--v1-signing-enabled", "true",
             "--v2-signing-enabled", "true", "--v3-signing-enabled", "true", "--v4-signing-enabled", "false",
             "--out", dir + "floor-signed.apk", dir + "floor-aligned.zip"},
            dir, env);
        const TTimes signTime = clock.lap();
        TTimes floor;
        for (const TTimes &part : {copyTime, zipTime, alignTime, signTime})
            floor += part;
        std::printf("floor:\n  copy     %s\n  zip -0   %s\n  zipalign %s\n  apksigner %s\n  whole floor %s, "
                    "signed %.1f MB\n",
                    qPrintable(timesText(copyTime)), qPrintable(timesText(zipTime)), qPrintable(timesText(alignTime)),
                    qPrintable(timesText(signTime)), qPrintable(timesText(floor)),
                    QFileInfo(dir + "floor-signed.apk").size() / 1048576.0);
        QDir(dir + "floor").removeRecursively();
        for (const char *name : {"floor.zip", "floor-aligned.zip", "floor-signed.apk"})
            QFile::remove(dir + name);

        const char *target = fit ? "pictures fitted: the whole build's target is under 60 s" : "target at most 1.5";
        auto ratio = [&](const TBuildFigures &b, const char *cache) {
            std::printf("ratio build / floor, cache %s: %.2f, CPU %.2f (%s)\n", cache, b.times.wall / floor.wall,
                        b.times.cpu / floor.cpu, target);
        };
        const TBuildFigures cold = build(dir, files, store, fit, "thumbnail cache cold (empty)");
        ratio(cold, "cold");
        if (!coldOnly)
            ratio(build(dir, files, store, fit, "thumbnail cache warm (every thumbnail cached)"), "warm");
        if (!fit) {
            const qint64 thumbnails = [&] {
                qint64 bytes = 0;
                for (const QFileInfo &f : QDir(GetWorkFolder() + "Thumbnails").entryInfoList(QDir::Files))
                    bytes += f.size();
                return bytes;
            }();
            std::printf("thumbnails: %.1f KB each on average\n", thumbnails / 1024.0 / count);
            std::printf("APK / (pictures + template): %.3f (target at most 1.03)\n",
                        cold.apkBytes / double(total + TemplateBytes(0)));
        }
        std::printf("load average after: %s\n", qPrintable(loadAverage()));
        return 0;
    } catch (const QbError &e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
}
