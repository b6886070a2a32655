// Builds a magazine of 300 pictures (about 150 MB) and compares the whole build with the floor
// measured in the same run: copying the same files, `zip -0` of them and the JDK's jarsigner
// over that zip. Prints the time of each build step and the ratio build / floor.
//
// Usage: bench_builder_publish [pictures] [megabytes]   (defaults 300 and 150)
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
QByteArray makePicture(qint64 bytes)
{
    QImage img(1240, 1754, QImage::Format_RGB32);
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
    const int count = argc > 1 ? atoi(argv[1]) : 300;
    const qint64 megabytes = argc > 2 ? atoi(argv[2]) : 150;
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
        const QByteArray picture = makePicture(megabytes * 1024 * 1024 / count);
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

        // Floor: copy, zip -0, JDK jarsigner.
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
        run({"jarsigner", "-keystore", store, "-storepass:env", "BENCH_PASS", "-keypass:env", "BENCH_PASS",
             "-digestalg", "SHA-256", "-sigalg", "SHA256withRSA", dir + "floor.zip", "bench"},
            dir, env);
        const double signTime = seconds(t);
        const double floor = copyTime + zipTime + signTime;
        std::printf("floor: copy %.2f s + zip -0 %.2f s + jarsigner %.2f s = %.2f s\n", copyTime, zipTime, signTime,
                    floor);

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
        std::printf("ratio build / floor: %.2f (target at most 1.30)\n", build / floor);
        return 0;
    } catch (const QbError &e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
}
