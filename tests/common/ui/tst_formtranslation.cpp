// Window translation files (UTF-16LE, written here) applied to real widgets.

#include "uFormTranslation.h"
#include "uGlobal.h"
#include "uRadioGroup.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window like the translated ones: a named dialog owning named controls and an action.
class TfrmTranslated : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uTstTranslated")
public:
    // Each control's object name matches its member name, since the translation lines address
    // controls by object name. The dialog becomes the parent of everything built here, so the raw
    // pointer members stay valid exactly as long as the dialog lives.
    TfrmTranslated()
    {
        setObjectName(QStringLiteral("frmTranslated"));
        // The title "Designed" is the mark of an untouched window: tests compare against it to
        // show that no line reached the caption.
        setWindowTitle(QStringLiteral("Designed"));
        auto *layout = new QVBoxLayout(this);
        // Adding a widget to the layout also makes the dialog its parent. That gives it an owner
        // and places it in the object tree, where a lookup by name can find it.
        auto add = [&](QWidget *w, const char *name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
        };
        add(btnOK = new QPushButton(QStringLiteral("OK")), "btnOK");
        add(btnCancel = new QPushButton(QStringLiteral("Cancel")), "btnCancel");
        add(lblTips = new QLabel(QStringLiteral("tips")), "lblTips");
        // These labels start empty, so any text found in them later can only come from the
        // translation file. The conversion error test relies on this for lblPath.
        add(lblPath = new QLabel, "lblPath");
        add(lblSingle = new QLabel, "lblSingle");
        add(lblMulti = new QLabel, "lblMulti");
        add(rgDirection = new TRadioGroup(QStringLiteral("Direction")), "rgDirection");
        rgDirection->setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Index 1 is chosen so that it stays valid when a translation cuts the three items to two.
        rgDirection->setItemIndex(1);
        add(cbbFont = new QComboBox, "cbbFont");
        cbbFont->addItems({QStringLiteral("x"), QStringLiteral("y")});
        add(lstNames = new QListWidget, "lstNames");
        add(mmoNotes = new QPlainTextEdit, "mmoNotes");
        add(edtName = new QLineEdit, "edtName");
        add(spnCount = new QSpinBox, "spnCount");
        add(grpBox = new QGroupBox(QStringLiteral("Box")), "grpBox");
        add(pgcTabs = new QTabWidget, "pgcTabs");
        auto *second = new QWidget;
        second->setObjectName(QStringLiteral("tsSecond"));
        // The first page has no object name, so only the second can be addressed. Its caption
        // belongs to the tab widget, not to the page itself.
        pgcTabs->addTab(new QWidget, QStringLiteral("First"));
        pgcTabs->addTab(second, QStringLiteral("Second"));
        // The group box holds a nested control: components are found at any depth.
        auto *inner = new QVBoxLayout(grpBox);
        lblInner = new QLabel(QStringLiteral("inner"));
        lblInner->setObjectName(QStringLiteral("lblInner"));
        inner->addWidget(lblInner);
        // The action and the menu are not in the layout, so the dialog is passed as parent
        // explicitly. Without it they would have no owner and would not be among the dialog's
        // children.
        actGo = new QAction(QStringLiteral("Go"), this);
        actGo->setObjectName(QStringLiteral("actGo"));
        mnuMore = new QMenu(QStringLiteral("More"), this);
        mnuMore->setObjectName(QStringLiteral("mnuMore"));
    }

    QPushButton *btnOK, *btnCancel;
    QLabel *lblTips, *lblPath, *lblSingle, *lblMulti, *lblInner;
    TRadioGroup *rgDirection;
    QComboBox *cbbFont;
    QListWidget *lstNames;
    QPlainTextEdit *mmoNotes;
    QLineEdit *edtName;
    QSpinBox *spnCount;
    QGroupBox *grpBox;
    QTabWidget *pgcTabs;
    QAction *actGo;
    QMenu *mnuMore;
};

// Writes a translation file into the program folder's Language/ as the translators' tools do:
// UTF-16LE with a byte-order mark and CR LF line ends. Removed again when the test ends.
class TTranslationFile
{
public:
    // Writes the whole file during construction. The local QFile closes when the constructor ends,
    // so the bytes are complete before a test calls TranslateForm. The Language/ folder must
    // already exist, as it is not created here.
    TTranslationFile(const QString &fileName, const QStringList &lines)
        : FfileName(fileName), Fpath(GetExeFolder() + QStringLiteral("Language/") + fileName)
    {
        // The length is given explicitly because these are raw bytes, FF FE, the little-endian
        // byte-order mark.
        QByteArray bytes("\xFF\xFE", 2);
        // The join puts CR LF between lines but not after the last one, so the last line runs to
        // the end of the file.
        const QString text = lines.join(QStringLiteral("\r\n"));
        for (const QChar ch : text) {
            // The low byte goes first: 'S' (U+0053) becomes 53 00. A character outside the basic
            // plane is two QChars and is written as its two surrogates in order.
            bytes.append(char(ch.unicode() & 0xFF));
            bytes.append(char(ch.unicode() >> 8));
        }
        QFile file(Fpath);
        // A failed or short write ends the program at once. TranslateForm returns true for a
        // missing file, so carrying on would only show up later as puzzling text mismatches.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(Fpath));
    }
    ~TTranslationFile() { QFile::remove(Fpath); }
    QString fileName() const { return FfileName; }

private:
    QString FfileName;
    QString Fpath;
};

// The process id keeps test programs that run at the same time from overwriting each other's
// files. With process id 812, "tst_kinds" gives "tst_kinds_812.lng".
QString UniqueName(const char *stem)
{
    return QStringLiteral("%1_%2.lng").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid());
}

} // namespace

// Each test writes its own translation file, builds a new TfrmTranslated, calls TranslateForm and
// reads the widgets back. Nothing is shared between the tests except the Language/ folder.
class TestFormTranslation : public QObject
{
    Q_OBJECT

private slots:
    void appliesEachPropertyKind();
    void windowAddressedByNameOrAlone();
    void conversionErrorStopsAtThatLine();
    void unitNameNamesTheFile();
    void missingFileChangesNothing();
};

// One file covers every property kind at once, followed by lines that must be passed over. Since
// all lines share one run, a line that wrongly stopped the translation would also show in the
// checks of those after it.
void TestFormTranslation::appliesEachPropertyKind()
{
    TTranslationFile file(UniqueName("tst_kinds"), {
                                                       QStringLiteral("btnOK.Caption=&Save"),
                                                       QStringLiteral("BTNCANCEL.caption=Stop"),
                                                       QStringLiteral("lblTips.Caption=a=b"),
                                                       QStringLiteral("lblPath.Caption=C:\\\\Tools"),
                                                       QStringLiteral("lblSingle.Caption=C:\\Tools"),
                                                       QStringLiteral("lblMulti.Caption=one||two"),
                                                       QStringLiteral("  lblInner . Caption =  padded value"),
                                                       QStringLiteral("btnOK.Hint=Press||here"),
                                                       QStringLiteral("rgDirection.Items=Left||Right"),
                                                       QStringLiteral("cbbFont.Items=SERIF||SANS_SERIF||MONOSPACE"),
                                                       QStringLiteral("lstNames.Items=p||\"q||r\""),
                                                       QStringLiteral("mmoNotes.Lines=first||second"),
                                                       QStringLiteral("edtName.Text=typed"),
                                                       QStringLiteral("spnCount.Maximum=7"),
                                                       QStringLiteral("grpBox.Caption=Group"),
                                                       QStringLiteral("tsSecond.Caption=Second tab"),
                                                       QStringLiteral("actGo.Caption=Go now"),
                                                       QStringLiteral("actGo.Hint=Starts it"),
                                                       QStringLiteral("mnuMore.Caption=Even more"),
                                                       // Lines that change nothing.
                                                       QStringLiteral("btnOK.Visible=False"),
                                                       QStringLiteral("lblTips.Font.Size=40"),
                                                       QStringLiteral("btnCancel.NoSuchProperty=1"),
                                                       QStringLiteral("noSuchControl.Caption=lost"),
                                                       QStringLiteral("a line without an equals sign"),
                                                       QStringLiteral(""),
                                                   });
    TfrmTranslated form;
    // The window is shown before translating because a child widget only counts as visible inside
    // a shown window. The later check on "btnOK.Visible=False" would otherwise fail even with the
    // line ignored.
    form.show();
    // The result is true although the file holds unknown controls, unknown properties and a line
    // without an equals sign: such lines are skipped and are not errors.
    QVERIFY(TranslateForm(&form, file.fileName()));

    QCOMPARE(form.btnOK->text(), QStringLiteral("&Save"));
    // The file spells this "BTNCANCEL.caption", so both control and property names match without
    // regard to case.
    QCOMPARE(form.btnCancel->text(), QStringLiteral("Stop"));
    // Only the first equals sign separates name and value, so "a=b" arrives whole.
    QCOMPARE(form.lblTips->text(), QStringLiteral("a=b"));
    // After C++ escaping the file holds two backslashes here, and they are read as one.
    QCOMPARE(form.lblPath->text(), QStringLiteral("C:\\Tools"));
    // Here the file holds a single backslash. It is taken as an escape for the "T" and disappears,
    // leaving "C:Tools".
    QCOMPARE(form.lblSingle->text(), QStringLiteral("C:Tools"));
    QCOMPARE(form.lblMulti->text(), QStringLiteral("one\ntwo"));
    // Blanks around the control and property names are dropped, while those after the equals sign
    // belong to the value.
    QCOMPARE(form.lblInner->text(), QStringLiteral("  padded value"));
    QCOMPARE(form.btnOK->toolTip(), QStringLiteral("Press\nhere"));
    QCOMPARE(form.rgDirection->items(), QStringList({"Left", "Right"}));
    // Replacing the items keeps the selected index, which was set to 1 in the constructor.
    QCOMPARE(form.rgDirection->itemIndex(), 1);
    QCOMPARE(form.cbbFont->count(), 3);
    QCOMPARE(form.cbbFont->itemText(2), QStringLiteral("MONOSPACE"));
    QCOMPARE(form.cbbFont->currentIndex(), 0);
    QCOMPARE(form.lstNames->count(), 2);
    // Quotes protect the separator: p||"q||r" is two items, and the second keeps its "||" and
    // loses the quotes.
    QCOMPARE(form.lstNames->item(1)->text(), QStringLiteral("q||r"));
    QCOMPARE(form.mmoNotes->toPlainText(), QStringLiteral("first\nsecond"));
    QCOMPARE(form.edtName->text(), QStringLiteral("typed"));
    QCOMPARE(form.spnCount->maximum(), 7);
    QCOMPARE(form.grpBox->title(), QStringLiteral("Group"));
    // The line names the page tsSecond, but the text has to appear on the tab at index 1 of the
    // widget that holds it.
    QCOMPARE(form.pgcTabs->tabText(1), QStringLiteral("Second tab"));
    QCOMPARE(form.actGo->text(), QStringLiteral("Go now"));
    QCOMPARE(form.actGo->toolTip(), QStringLiteral("Starts it"));
    QCOMPARE(form.mnuMore->title(), QStringLiteral("Even more"));

    QVERIFY(form.btnOK->isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Designed"));
}

// The window's own properties can be set with its object name in front, in any case, or with no
// name at all. Each block has its own file and form, so the first caption cannot satisfy the
// second check.
void TestFormTranslation::windowAddressedByNameOrAlone()
{
    {
        TTranslationFile file(UniqueName("tst_window_named"), {QStringLiteral("FRMTRANSLATED.Caption=Path")});
        TfrmTranslated form;
        TranslateForm(&form, file.fileName());
        QCOMPARE(form.windowTitle(), QStringLiteral("Path"));
    }
    {
        TTranslationFile file(UniqueName("tst_window_alone"),
                              {QStringLiteral("Caption=Alone"), QStringLiteral("Hint=Tip")});
        TfrmTranslated form;
        TranslateForm(&form, file.fileName());
        QCOMPARE(form.windowTitle(), QStringLiteral("Alone"));
        QCOMPARE(form.toolTip(), QStringLiteral("Tip"));
    }
}

// A value that cannot be converted raises QbError and ends the run. Lines before it stay applied,
// and lines after it are never reached.
void TestFormTranslation::conversionErrorStopsAtThatLine()
{
    TTranslationFile file(UniqueName("tst_bad_integer"), {
                                                             QStringLiteral("lblTips.Caption=before"),
                                                             QStringLiteral("spnCount.Maximum=twelve"),
                                                             QStringLiteral("lblPath.Caption=after"),
                                                         });
    TfrmTranslated form;
    QVERIFY_THROWS_EXCEPTION(QbError, TranslateForm(&form, file.fileName()));
    QCOMPARE(form.lblTips->text(), QStringLiteral("before"));
    // This label was created empty, so empty text proves that the line after the bad one was not
    // applied.
    QCOMPARE(form.lblPath->text(), QString());
}

void TestFormTranslation::unitNameNamesTheFile()
{
    TfrmTranslated form;
    // The name comes from the UnitName class info of the dialog, not from its C++ class name or
    // object name.
    QCOMPARE(FormUnitName(&form), QStringLiteral("uTstTranslated"));
    // The file name has to be the unit name plus ".lng", so UniqueName cannot be used here.
    TTranslationFile file(QStringLiteral("uTstTranslated.lng"), {QStringLiteral("btnOK.Caption=By unit")});
    TranslateForm(&form);
    QCOMPARE(form.btnOK->text(), QStringLiteral("By unit"));
}

void TestFormTranslation::missingFileChangesNothing()
{
    TfrmTranslated form;
    // A missing file counts as success, and the window keeps the texts it was built with.
    QVERIFY(TranslateForm(&form, QStringLiteral("no_such_window_file.lng")));
    QCOMPARE(form.btnOK->text(), QStringLiteral("OK"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Designed"));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestFormTranslation)
#include "tst_formtranslation.moc"
