// Builds a magazine of 300 pictures and compares the whole build with the floor measured in
// the same run over the same bytes: copying the pictures, `zip -0` of them, `zipalign` and
// `apksigner` (v1, v2 and v3 signatures, as the build signs). Prints each part of the floor,
// the time of each build step and the ratio build / floor.
//
// Usage: bench_builder_publish [pictures] [megabytes] [--fit]
//   (defaults 300 and 150, or 900 with --fit) Without --fit the pictures are A4 pages at
//   150 dpi and the build keeps them as they are; with --fit they are 4000 x 6000 photographs
//   of about the given size in all, which the build fits to 2560 pixels.
#include "uBuildCheck.h"
#include "uCoverConfig.h"
#include "uGlobal.h"
#include "uImageInfoPool.h"
#include "uLanguage.h"
#include "uPublish.h"
#include "uUserConfig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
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

// A page picture of roughly `bytes` bytes: a JPEG with detail everywhere, so it compresses
// like a scanned page. Every copy gets a distinct trailer (readers stop at the end marker).
QByteArray makePicture(qint64 bytes, const QSize &size)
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
    for (int quality = 95; quality >= 30; quality -= 5) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG", quality);
        if (data.size() <= bytes)
            return data;
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 25);
    return data;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 && argv[1][0] != '-' ? atoi(argv[1]) : 300;
    const bool fit = QCoreApplication::arguments().contains(QStringLiteral("--fit"));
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
        const QString dir = IncludeSlash(tmp.path());

        // Pictures, keystore, settings.
        const QByteArray picture =
            makePicture(megabytes * 1024 * 1024 / count, fit ? QSize(4000, 6000) : QSize(1240, 1754));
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
        std::printf("magazine: %d pictures, %.1f MB\n", count, total / 1048576.0);

        // Floor: copy, zip -0, zipalign, apksigner v1+v2+v3.
        QElapsedTimer t;
        t.start();
        QDir().mkpath(dir + "floor/assets");
        for (int i = 0; i < files.size(); ++i)
            QFile::copy(files[i], dir + QStringLiteral("floor/assets/image%1.jpg").arg(i + 1));
        const double copyTime = seconds(t);
        t.restart();
        run({"zip", "-q", "-0", "-r", dir + "floor.zip", "assets"}, dir + "floor");
        const double zipTime = seconds(t);
        t.restart();
        run({"zipalign", "-f", "4", dir + "floor.zip", dir + "floor-aligned.zip"}, dir);
        const double alignTime = seconds(t);
        t.restart();
        run({"apksigner", "sign", "--ks", store, "--ks-key-alias", "bench", "--ks-pass", "env:BENCH_PASS",
             "--key-pass", "env:BENCH_PASS", "--min-sdk-version", "21", "--v1-signing-enabled", "true",
             "--v2-signing-enabled", "true", "--v3-signing-enabled", "true", "--out", dir + "floor-signed.apk",
             dir + "floor-aligned.zip"},
            dir, env);
        const double signTime = seconds(t);
        const double floor = copyTime + zipTime + alignTime + signTime;
        std::printf("floor: copy %.2f s + zip -0 %.2f s + zipalign %.2f s + apksigner %.2f s = %.2f s\n", copyTime,
                    zipTime, alignTime, signTime, floor);
        QDir(dir + "floor").removeRecursively();

        // The build.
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

        std::map<TPublishStep, double> stepTimes;
        TPublishStep current = TPublishStep::SelectTemplate;
        QElapsedTimer stepTimer;
        TPublish publish(pages, cover, &settings);
        publish.onStep = [&](TPublishStep s) {
            if (stepTimer.isValid())
                stepTimes[current] += seconds(stepTimer);
            current = s;
            stepTimer.restart();
        };
        t.restart();
        stepTimer.start();
        publish.PublishBook(store, "secret1", "bench", "secret1", dir + "out/bench.apk", settings.PackagePrefix, 0,
                            QString());
        stepTimes[current] += seconds(stepTimer);
        const double build = seconds(t);
        const char *names[] = {"select template", "check and copy template",
                               "manifest",        "pages, media, thumbnails, images.xml",
                               "icons",           "search text",
                               "cover",           "zip",
                               "app bundle",      "align and sign",
                               "clean up"};
        for (const auto &[s, time] : stepTimes)
            std::printf("  step %-38s %6.2f s\n", names[int(s)], time);
        std::printf("build: %.2f s (APK %.1f MB)\n", build, QFileInfo(dir + "out/bench.apk").size() / 1048576.0);
        std::printf("ratio build / floor: %.2f (%s)\n", build / floor,
                    fit ? "pictures fitted: the whole build's target is under 60 s" : "target at most 1.5");
        if (!fit)
            std::printf("APK / (pictures + template): %.3f (target at most 1.03)\n",
                        QFileInfo(dir + "out/bench.apk").size() / double(total + TemplateBytes(0)));
        return 0;
    } catch (const QbError &e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
}
