/*
 * Checks that InstallFonts makes the shipped Noto families known to Qt and has them stand in for
 * the Droid names, until RemoveFonts is called.
 */
#include "uGlobal.h"

#include <QFontDatabase>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

// Needs a GUI application (offscreen), as the font database does.
class TstFonts : public QObject
{
    Q_OBJECT

private slots:
    void oldFamilyNamesUseShippedFonts()
    {
        QVERIFY(QFileInfo::exists(FontsFolder() + "NotoSerif-Regular.ttf"));
        InstallFonts();
        const QStringList families = QFontDatabase::families();
        for (const char* family : {"Noto Serif", "Noto Sans", "Noto Sans Mono"})
            QVERIFY2(families.contains(QString::fromLatin1(family)), family);
        // Compared in lower case, so the spelling in which Qt keeps a substitute does not matter.
        QCOMPARE(QFont::substitute("Droid Serif").toLower(), QStringLiteral("noto serif"));
        QCOMPARE(QFont::substitute("Droid Sans").toLower(), QStringLiteral("noto sans"));
        QCOMPARE(QFont::substitute("Droid Sans Mono").toLower(), QStringLiteral("noto sans mono"));
        QCOMPARE(QFontInfo(QFont("Droid Serif")).family(), QStringLiteral("Noto Serif"));
        RemoveFonts();
        // With no substitute on record Qt returns the name it was given, which shows that the
        // entry is gone.
        QCOMPARE(QFont::substitute("Droid Serif").toLower(), QStringLiteral("droid serif"));
    }
};

QTEST_MAIN(TstFonts)
#include "tst_fonts.moc"
