// The "Preview app" window: the template's real reader runs on a magazine inside the window, on
// the page selected in the strip, at the CSS size and pixel ratio of the chosen device and
// orientation, and follows changes of the magazine without a build.
#include "../../common/ui/WebEngineTestMain.h"
#include "MagazineFixture.h"
#include "uAppPreviewWindow.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace MagazineFixture;

namespace {

// The pictures of the pages the reader shows have loaded (drawn by pdf.js for PDF pages).
const char kShownPagesDrawn[] =
    "QB.current().length > 0 && QB.current().every(function (i) {"
    " var p = document.querySelector('#stage .page[data-index=\"' + i + '\"]');"
    " var img = p && p.querySelector('img.pageImage, img.pdfImage');"
    " return !!img && img.complete && img.naturalWidth > 0; })";

} // namespace

class TestAppPreviewWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir fTmp;
    Magazine fMag;
    TImageInfoList fPages;
    TCoverConfig fCover;
    int fSelected = 0;
    std::unique_ptr<TfrmAppPreview> fWindow;

    // The value of a script in the reader's page, once it answers.
    QVariant eval(const QString &script)
    {
        // Kept by the answer, which may come after a give-up here.
        auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
        fWindow->view()->page()->runJavaScript(script, [answer](const QVariant &v) { *answer = {true, v}; });
        if (!QTest::qWaitFor([&] { return answer->first; }, 30000))
            qWarning("no answer to %s", qPrintable(script));
        return answer->second;
    }
    bool waitFor(const QString &condition)
    {
        return QTest::qWaitFor([&] { return eval(condition).toBool(); }, 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fTmp.isValid());
        QVERIFY(LoadMessageTable());
        QVERIFY(fMag.make(fTmp.filePath("mag")));
        // The window writes with the program's settings, as the main window does.
        UserSettings = std::move(fMag.settings);
    }

    void init()
    {
        fPages = fMag.pages;
        fCover = fMag.cover;
        fSelected = 0;
        TfrmAppPreview::TSource source;
        source.pages = [this] { return fPages; };
        source.cover = [this] { return fCover; };
        source.selectedPage = [this] { return fSelected; };
        fWindow = std::make_unique<TfrmAppPreview>(source);
        fWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        fWindow->show();
    }

    void cleanup() { fWindow.reset(); }

    void showsTheSelectedPageDrawnByTheReader()
    {
        QSignalSpy shown(fWindow.get(), &TfrmAppPreview::pageShown);
        fWindow->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        QCOMPARE(shown.constLast().constFirst().toInt(), 0);
        QCOMPARE(fWindow->view()->url().scheme(), QStringLiteral("quillbox-preview"));
        // Past the cover, page 1 (a PDF page shipped whole) drawn.
        QVERIFY(waitFor(QStringLiteral("document.getElementById('cover').classList.contains('hidden')")));
        QCOMPARE(eval(QStringLiteral("QB.current()[0]")).toInt(), 0);
        QVERIFY(waitFor(QString::fromLatin1(kShownPagesDrawn)));

        // Another page selected in the strip: the reader turns to it without being loaded again.
        shown.clear();
        fSelected = 3;
        QVERIFY(eval(QStringLiteral("window.notReloaded = true")).toBool());
        fWindow->ShowSelectedPage();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        QVERIFY(waitFor(QStringLiteral("QB.current().indexOf(3) >= 0")));
        QVERIFY(waitFor(QString::fromLatin1(kShownPagesDrawn)));
        QVERIFY(eval(QStringLiteral("window.notReloaded === true")).toBool());
    }

    void deviceAndOrientationSetTheCssSize_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("landscape");
        const auto &devices = PreviewDevices();
        const auto firstOf = [&devices](bool tablet) {
            return int(std::find_if(devices.begin(), devices.end(),
                                    [tablet](const TPreviewDevice &d) { return d.tablet == tablet; })
                       - devices.begin());
        };
        const int phone = firstOf(false), tablet = firstOf(true);
        QVERIFY(phone < int(devices.size()) && tablet < int(devices.size()));
        QTest::newRow("phone portrait") << phone << false;
        QTest::newRow("phone landscape") << phone << true;
        QTest::newRow("tablet portrait") << tablet << false;
        QTest::newRow("tablet landscape") << tablet << true;
    }
    void deviceAndOrientationSetTheCssSize()
    {
        QFETCH(int, device);
        QFETCH(bool, landscape);
        QSignalSpy shown(fWindow.get(), &TfrmAppPreview::pageShown);
        // From another device, so that the one chosen loads the reader again.
        fWindow->setDevice(int((size_t(device) + 1) % PreviewDevices().size()));
        fWindow->setLandscape(!landscape);
        fWindow->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        shown.clear();
        fWindow->setDevice(device);
        fWindow->setLandscape(landscape);
        QCOMPARE(fWindow->findChild<QComboBox *>("cbDevice")->currentIndex(), device);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);

        const TPreviewDevice &d = PreviewDevices()[size_t(device)];
        const QSize css = landscape ? d.portrait.transposed() : d.portrait;
        QCOMPARE(fWindow->cssSize(), css);
        QVERIFY(waitFor(QStringLiteral("Math.abs(innerWidth - %1) <= 1 && Math.abs(innerHeight - %2) <= 1")
                            .arg(css.width())
                            .arg(css.height())));
        QCOMPARE(eval(QStringLiteral("window.devicePixelRatio")).toDouble(), d.pixelRatio);
        QCOMPARE(eval(QStringLiteral("matchMedia('(orientation: landscape)').matches")).toBool(), landscape);
        QVERIFY(waitFor(QString::fromLatin1(kShownPagesDrawn)));
    }

    // Edits reach the reader without a build: a cover text and a page added.
    void followsChangesOfTheMagazine()
    {
        QSignalSpy shown(fWindow.get(), &TfrmAppPreview::pageShown);
        fWindow->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        QCOMPARE(eval(QStringLiteral("document.getElementById('btnStart').textContent")).toString(),
                 QStringLiteral("Start reading"));
        const QString before = fWindow->folder();

        fCover.setIn_Start(QStringLiteral("Read now"));
        fWindow->ScheduleRefresh();
        fCover.setIn_Start(QStringLiteral("Read it now")); // a run of edits shows the last
        fWindow->ScheduleRefresh();
        QVERIFY(waitFor(QStringLiteral("document.getElementById('btnStart').textContent === 'Read it now'")));
        QVERIFY(!QFileInfo::exists(before));

        QCOMPARE(eval(QStringLiteral("document.querySelectorAll('#thumbs .thumb').length")).toInt(), 4);
        fPages.push_back(fMag.pages[1]);
        fWindow->ScheduleRefresh();
        QVERIFY(waitFor(QStringLiteral("document.querySelectorAll('#thumbs .thumb').length === 5")));
    }

    // A change that cannot be written keeps the last preview and says why.
    void aFailedRefreshKeepsTheLastPreview()
    {
        QSignalSpy shown(fWindow.get(), &TfrmAppPreview::pageShown);
        fWindow->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        const QString folder = fWindow->folder();
        auto missing = MakePageRecord(fTmp.filePath("gone.png"), 0, kPageFromImage, QString());
        fPages.push_back(missing.get());
        fWindow->ScheduleRefresh();
        auto *problem = fWindow->findChild<QLabel *>("lblProblem");
        QTRY_VERIFY_WITH_TIMEOUT(problem->isVisible(), 30000);
        QVERIFY(problem->text().contains(QStringLiteral("gone.png")));
        QCOMPARE(fWindow->folder(), folder);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("images.xml")));
        fPages.pop_back();
        fWindow->ScheduleRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!problem->isVisible(), 30000);
    }

    // The files go with the window.
    void closingRemovesThePreview()
    {
        fWindow->Refresh();
        const QString folder = fWindow->folder();
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("index.html")));
        fWindow.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QB_WEBENGINE_TEST_MAIN(TestAppPreviewWindow)
#include "tst_apppreviewwindow.moc"
