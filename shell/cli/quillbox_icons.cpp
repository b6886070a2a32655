// quillbox-icons OUTDIR: writes the program's icon into OUTDIR/<N>x<N>/apps/quillbox.png at the
// sizes desktops look for in the hicolor theme. Run by the build; the icon itself is drawn in code.
#include "uMainIcons.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: quillbox-icons OUTDIR\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !MainIconPixmap(TMainIcon::AppIcon, size).save(folder + "/quillbox.png")) {
            std::fprintf(stderr, "quillbox-icons: cannot write %s/quillbox.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
