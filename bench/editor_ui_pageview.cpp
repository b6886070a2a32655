// Page view benchmark: large page pictures (a 600-dpi A4 colour scan, 12000 x 12000 and
// 20000 x 20000 grey JPEGs) are loaded into the page view and drawn at Fit height and at 100%.
// Printed per picture: the time to load it, the time of the first paint at Fit height, of a
// paint at 100%, the resolution it was decoded at, and the peak memory of that phase. The
// pictures are made on the first run and kept in the temporary folder.

#include "BenchMemory.h"
#include "uPageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

struct TPicture {
    const char *name;
    QSize size;
    QImage::Format format;
};

QString Folder()
{
    return QDir::tempPath() + QStringLiteral("/quillbox-bench-pageview/");
}

void Make(const TPicture &picture, const QString &path)
{
    std::printf("making %s ...\n", picture.name);
    std::fflush(stdout);
    QImage image(picture.size, picture.format);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Serif"));
    font.setPixelSize(picture.size.width() / 100);
    painter.setFont(font);
    for (int y = font.pixelSize() * 4; y < picture.size.height(); y += font.pixelSize() * 3 / 2)
        painter.drawText(font.pixelSize() * 4, y, QStringLiteral("The quick brown fox jumps over the lazy dog."));
    painter.end();
    image.save(path, "JPEG", 80);
}

double Paint(TPageView &view)
{
    QElapsedTimer timer;
    timer.start();
    view.viewport()->grab();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const TPicture pictures[] = {
        {"A4 at 600 dpi, colour (4960 x 7016)", QSize(4960, 7016), QImage::Format_RGB888},
        {"12000 x 12000, grey", QSize(12000, 12000), QImage::Format_Grayscale8},
        {"20000 x 20000, grey", QSize(20000, 20000), QImage::Format_Grayscale8},
    };
    QDir().mkpath(Folder());
    for (const TPicture &picture : pictures) {
        const QString path = Folder() + QStringLiteral("%1x%2.jpg").arg(picture.size.width()).arg(picture.size.height());
        if (!QFileInfo::exists(path))
            Make(picture, path);
    }

    TPageView view;
    view.resize(1000, 800);
    view.show();
    for (const TPicture &picture : pictures) {
        const QString path = Folder() + QStringLiteral("%1x%2.jpg").arg(picture.size.width()).arg(picture.size.height());
        view.Clear();
        QCoreApplication::processEvents();
        ResetPeak();
        QElapsedTimer timer;
        timer.start();
        const bool loaded = view.LoadImage(path);
        const double loadMs = timer.nsecsElapsed() / 1e6;
        view.FitHeight();
        const double fitMs = Paint(view);
        view.setZoom(100);
        const double fullMs = Paint(view);
        const QImage shown = view.shownPicture();
        std::printf("%-40s loaded %-3s in %7.0f ms; paint at Fit height %6.0f ms, at 100%% %6.0f ms; "
                    "decoded at %d x %d; peak memory %ld MB\n",
                    picture.name, loaded ? "yes" : "NO", loadMs, fitMs, fullMs, shown.width(), shown.height(),
                    PeakKilobytes() / 1024);
        std::fflush(stdout);
    }
    return 0;
}
