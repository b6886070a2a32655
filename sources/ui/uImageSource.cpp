#include "uImageSource.h"
#include "uExtendDialogs.h"
#include "uFolderImages.h"
#include "uFrmTranslating.h"
#include "uGhostscript.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uUserConfig.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// Messages beyond those of the import itself: why a PDF gave no or fewer pages.
constexpr int kMsgNotPdf = 240; // %s the file
constexpr int kMsgGhostscriptStart = 241; // %s the Ghostscript folder
constexpr int kMsgIncomplete = 242; // %d pages made, %d pages in all, %s the file
constexpr int kMsgNoPages = 243; // %s the file
constexpr int kMsgGhostscriptMissing = 133;

} // namespace

QStringList TImageFromFile::AcceptChosenFiles(const QStringList& chosen)
{
    QStringList images;
    for (const QString& file : chosen) {
        UserSettings->SetloadImagePath(file);
        if (IsImageFile(file))
            images.append(file);
    }
    return images;
}

QStringList TImageFromFile::LoadImages(QWidget* parent)
{
    const QString last = UserSettings->loadImagePath;
    const QString start = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
    const QStringList chosen = AskFileNames(parent, TFileKind::Picture, start);
    return AcceptChosenFiles(chosen);
}

QStringList TImageFromFolder::LoadImages(QWidget*)
{
    QString folder;
    if (!BrowseForFolder(QStringLiteral("Add images from folder"), QString(), folder))
        return {};
    return WebImagesOfFolder(folder);
}

bool TImageFromPDF::CheckGhostscript(QWidget* parent)
{
    if (!FindGhostscriptFolder().isEmpty() || !UserSettings->gsPath.isEmpty())
        return true;
    if (AskQuestion(parent, Msg(88), QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        ShellOpenOrShow(parent, Msg(89));
    return false;
}

QString TImageFromPDF::ResultMessage(TTranslateResult result, const QString& pdfFile, int pages, int pagesTotal)
{
    switch (result) {
    case TTranslateResult::ttr_notPdf:
        return Msg(kMsgNotPdf, pdfFile);
    case TTranslateResult::ttr_noPages:
        return Msg(kMsgNoPages, pdfFile);
    case TTranslateResult::ttr_noGhostscript:
        return Msg(kMsgGhostscriptMissing);
    case TTranslateResult::ttr_startFailed:
        return Msg(kMsgGhostscriptStart, GhostscriptFolderInUse());
    case TTranslateResult::ttr_incomplete:
        return Msg(kMsgIncomplete, pages, pagesTotal, pdfFile);
    default:
        return QString();
    }
}

QStringList TImageFromPDF::LoadImages(QWidget* parent)
{
    if (!CheckGhostscript(parent))
        return {};
    TfrmTranslating progress(parent);
    progress.exec();
    FpdfFile = progress.pdfFile();
    Fstorage = progress.storage();
    // Cancel adds no page, even when the last page was done before it took effect; the pages
    // rendered so far are left in the cache folder.
    if (progress.cancelled() || progress.result() == TTranslateResult::ttr_cancelled)
        return {};
    const QStringList images = progress.imageList();
    const QString message = ResultMessage(progress.result(), FpdfFile, images.size(), progress.pagesTotal());
    if (!message.isEmpty())
        ShowWarning(parent, message);
    return images;
}
