// Leftovers of killed runs: what a run reserves goes with it, or at the next start when the run
// was killed; what a running copy holds stays.

#include "FileFixtures.h"

#include "uGlobal.h"
#include "uLeftovers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <string>

namespace {

// The other copy: reserves a folder and a file beside it, says the reserved name and works on
// until its standard input closes (or it is killed).
int HoldLeftover(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TLeftoverGuard guard(QString::fromLocal8Bit(argv[2]), QStringLiteral("work"));
    if (!WriteAll(guard.path() + QStringLiteral("/big.bin"), QByteArray(1 << 16, 'b'))
        || !WriteAll(guard.path() + QStringLiteral(".tmp"), "temporary"))
        return 1;
    std::cout << guard.path().toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

QStringList Notes()
{
    return QDir(GetWorkFolder() + QStringLiteral(".running")).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir fDir;
    QString fRoot;

    // Starts the other copy on folder; answers the name it reserved.
    QString StartHolder(QProcess &holder, const QString &folder)
    {
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), folder});
        if (!holder.waitForStarted(30000) || !holder.waitForReadyRead(60000))
            return QString();
        return QString::fromLocal8Bit(holder.readLine()).trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fDir.isValid());
        fRoot = IncludeSlash(fDir.path());
    }

    // A copy that is killed leaves its files; the next start removes them, and only them. While
    // the copy runs, they stay.
    void killedRunIsClearedAtTheNextStart()
    {
        const QString folder = fRoot + QStringLiteral("killed/");
        QVERIFY(WriteAll(folder + QStringLiteral("work.part-notes.txt"), "the user's own"));
        QProcess holder;
        const QString reserved = StartHolder(holder, folder);
        QVERIFY2(reserved.startsWith(folder + QStringLiteral("work.part-")), qPrintable(reserved));
        QVERIFY(QFileInfo::exists(reserved + QStringLiteral("/big.bin")));

        QCOMPARE(RemoveStaleLeftovers(), 0);
        QVERIFY(QFileInfo::exists(reserved + QStringLiteral("/big.bin")));
        QVERIFY(QFileInfo::exists(reserved + QStringLiteral(".tmp")));

        holder.kill();
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(QFileInfo::exists(reserved + QStringLiteral("/big.bin")));
        QCOMPARE(RemoveStaleLeftovers(), 1);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("work.part-notes.txt")});
        QCOMPARE(Notes(), QStringList());
    }

    // A run that ends, normally or by an error, takes its files with it.
    void endedRunLeavesNothing()
    {
        const QString folder = fRoot + QStringLiteral("ended/");
        QVERIFY(QDir().mkpath(folder));
        QProcess holder;
        const QString reserved = StartHolder(holder, folder);
        QVERIFY(!reserved.isEmpty());
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);

        try {
            const TLeftoverGuard guard(folder, QStringLiteral("failing"));
            QVERIFY(WriteAll(guard.path() + QStringLiteral("/half.bin"), "half"));
            throw QbError(QStringLiteral("the work failed"));
        } catch (const QbError &) {
        }
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(Notes(), QStringList());
    }

    // A file that cannot be deleted when the run ends keeps its note: a later start removes it
    // once it can.
    void undeletableFileIsRemovedLater()
    {
        const QString folder = fRoot + QStringLiteral("stuck/");
        QString stuck;
        {
            const TLeftoverGuard guard(folder, QStringLiteral("work"));
            stuck = guard.path() + QStringLiteral("/stuck.bin");
            QVERIFY(WriteAll(stuck, "stuck"));
            if (!SetUndeletable(stuck, true))
                QSKIP("no file can be made undeletable here");
        }
        QVERIFY(QFileInfo::exists(stuck));
        QCOMPARE(RemoveStaleLeftovers(), 0);
        QVERIFY(SetUndeletable(stuck, false));
        QCOMPARE(RemoveStaleLeftovers(), 1);
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QCOMPARE(Notes(), QStringList());
    }

    // A note that does not name a reserved name (damaged, or not written by us) removes nothing.
    void foreignNoteRemovesNothing()
    {
        const QString folder = fRoot + QStringLiteral("foreign/");
        const QString precious = folder + QStringLiteral("important");
        QVERIFY(WriteAll(precious + QStringLiteral(".txt"), "keep"));
        QVERIFY(WriteAll(GetWorkFolder() + QStringLiteral(".running/0123.note"), precious.toUtf8()));
        RemoveStaleLeftovers();
        QCOMPARE(ReadAll(precious + QStringLiteral(".txt")), QByteArray("keep"));
        QCOMPARE(Notes(), QStringList());
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return HoldLeftover(argc, argv);
    QCoreApplication app(argc, argv);
    TestLeftovers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_leftovers.moc"
