// The texts the user reads: every message of the table and every text designed into the windows
// (captions, hints, tabs, list items, menus) is free of doubled spaces, of a space before a
// punctuation mark and of a comma glued to the next word.

#include "MainWindowFixture.h"

#include "uExtendDialogs.h"
#include "uFrmGsPath.h"
#include "uFrmPublish.h"
#include "uFrmSelectPDF.h"
#include "uFrmSetAndroidSDK.h"
#include "uGlobal.h"
#include "uLanguage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

// What is wrong with the text's spacing, or nothing.
QString SpacingSlip(const QString &text)
{
    // A point after a blank starts a file extension (".zip") unless a word does not follow.
    static const QRegularExpression slips(QStringLiteral("  |[ \\t](?:[,;:?!]|\\.(?!\\w))|,[^\\s\\d]"));
    // Three patterns are tried at each position: two spaces, a space or tab before a mark, and a
    // comma followed by anything but whitespace or a digit. So "1,5 MB" passes, as does a comma
    // that ends the text. "2 ..." is caught because the first point is followed by another point,
    // not by a word character.
    const QRegularExpressionMatch match = slips.match(text);
    // Only the first slip of a text is reported, with the whole text beside it, since a captured
    // double space alone would not show where it is. Callers take an empty result to mean no slip.
    return match.hasMatch() ? QStringLiteral("\"%1\" in \"%2\"").arg(match.captured(), text) : QString();
}

// The designed texts of a window and of everything on it.
QStringList WindowTexts(QWidget *window)
{
    QStringList texts;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren searches all levels but leaves out the window itself, whose title would
    // otherwise be missed.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        texts << w->windowTitle() << w->toolTip() << w->statusTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        // Only the hint is taken, not the content of the field.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << edit->placeholderText();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            texts << memo->placeholderText();
        if (auto *menu = qobject_cast<QMenu *>(w))
            texts << menu->title();
        // Tab captions and combo box items are not labels of their own, so the widget walk can't
        // find them and they are read by index.
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    // Actions are not widgets and need their own search; this is also how the entries of menus are
    // reached. Icon text and tooltip are derived from the text where none is set, so one slip can
    // turn up several times.
    for (QAction *action : window->findChildren<QAction *>())
        texts << action->text() << action->iconText() << action->toolTip();
    // Also drops empty strings, so the size of the result counts real texts only.
    texts.removeAll(QString());
    return texts;
}

} // namespace

// QObject has to stay the first base class, as moc requires.
class TestWindowTexts : public QObject, TMainWindowFixture
{
    Q_OBJECT

private slots:
    // Runs once before the tests; if loading fails, none of them run.
    void initTestCase() { QVERIFY(LoadMessageTable()); }
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void messageTable()
    {
        QStringList slips;
        // The bound is inclusive: Messages must hold at least 512 entries. Slips are gathered with
        // their index, so a single run lists them all.
        for (int i = 0; i <= 511; ++i)
            if (const QString slip = SpacingSlip(Messages[i]); !slip.isEmpty())
                slips << QStringLiteral("%1: %2").arg(i).arg(slip);
        QVERIFY2(slips.isEmpty(), qPrintable(slips.join(QLatin1Char('\n'))));
        // The rule itself.
        for (const char *bad : {"Save magazine  as...", "icon,loading icon", "Adding page 1 of 2 ...", "a , b", "end ."})
            QVERIFY2(!SpacingSlip(QString::fromLatin1(bad)).isEmpty(), bad);
        for (const char *good : {"Save magazine as...", "1,5 MB", "Cancelling...", "A, b: c.", "a name ending in .zip"})
            QVERIFY2(SpacingSlip(QString::fromLatin1(good)).isEmpty(), good);
    }

    // The form translation files beside the message table (each line "name=value").
    void formTranslationFiles()
    {
        // The folder name is appended without a separator, so GetExeFolder has to return a path
        // ending in one.
        const QDir folder(GetExeFolder() + QStringLiteral("Language"));
        QStringList slips;
        for (const QString &name : folder.entryList({QStringLiteral("*.lng")}, QDir::Files)) {
            if (name.compare(QStringLiteral("English.lng"), Qt::CaseInsensitive) == 0)
                continue;
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTextStream in(&file);
            // Must come before the first readLine: without it, a file lacking a byte order mark
            // would be decoded as UTF-8.
            in.setEncoding(QStringConverter::Utf16LE);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                const int equals = int(line.indexOf(QLatin1Char('=')));
                // Splits at the first equals sign: "Hint=a , b" gives 4, and "a , b" is checked.
                // Lines without a sign (-1) or without a name before it (0) are ignored.
                if (const QString slip = SpacingSlip(line.mid(equals + 1)); equals > 0 && !slip.isEmpty())
                    slips << name + QStringLiteral(": ") + slip;
            }
        }
        QVERIFY2(slips.isEmpty(), qPrintable(slips.join(QLatin1Char('\n'))));
    }

    void windows()
    {
        // Owns the extra windows until the test returns, even on a failed check; the list below
        // only borrows pointers, and the main window stays with the fixture.
        std::vector<std::unique_ptr<QWidget>> others;
        others.push_back(std::make_unique<TfrmPublish>());
        others.push_back(std::make_unique<TfrmSelectPDF>());
        others.push_back(std::make_unique<TfrmGsPath>());
        others.push_back(std::make_unique<TfrmSetAndroidSDK>());
        others.push_back(std::make_unique<TfrmAbout>());
        QList<QWidget *> windows{Fform.get()};
        for (const auto &other : others)
            windows << other.get();
        QStringList slips;
        int texts = 0;
        for (QWidget *window : windows) {
            const QStringList all = WindowTexts(window);
            texts += int(all.size());
            for (const QString &text : all)
                if (const QString slip = SpacingSlip(text); !slip.isEmpty())
                    slips << window->objectName() + QStringLiteral(": ") + slip;
        }
        QVERIFY(texts > 100); // the walk reached the windows' controls
        // The same text met twice in one window gives identical lines, which are reported once.
        slips.removeDuplicates();
        QVERIFY2(slips.isEmpty(), qPrintable(slips.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
