#pragma once
// Page sources: where new pages come from. Each asks the user, then returns the image files
// that become pages, in page order; the caller appends one page per file:
//   pages.AddPages(source.LoadImages(parent), source.resourceType(), source.sourceFile());

#include "uTranslatePdf.h"

#include <QString>
#include <QStringList>

class QWidget;

class TImageSource
{
public:
    virtual ~TImageSource() = default;
    // Shows the source's dialogs; full paths of the page images, possibly none.
    virtual QStringList LoadImages(QWidget* parent) = 0;
    // The resource type of the new pages: 0 the image itself, 1 the PDF shipped whole.
    virtual qint32 resourceType() const { return 0; }
    // The file the pages come from (the PDF); empty when each image is its own resource.
    virtual QString sourceFile() const { return QString(); }
};

// The image files chosen in a file dialog, in the dialog's order.
class TImageFromFile : public TImageSource
{
public:
    QStringList LoadImages(QWidget* parent) override;
    // The dialog's answer filtered: the files that are images, each remembered as the last one
    // added.
    static QStringList AcceptChosenFiles(const QStringList& chosen);
};

// The web images at the top level of a chosen folder, in natural name order.
class TImageFromFolder : public TImageSource
{
public:
    QStringList LoadImages(QWidget* parent) override;
};

// The pages of a PDF file rendered into images; none when the user cancelled the rendering.
class TImageFromPDF : public TImageSource
{
public:
    QStringList LoadImages(QWidget* parent) override;
    qint32 resourceType() const override { return Fstorage == 0 ? 1 : 0; }
    QString sourceFile() const override { return FpdfFile; }

    QString pdfFile() const { return FpdfFile; }
    // 0 keep the PDF in the app, 1 keep only the images.
    int storage() const { return Fstorage; }

    // True when Ghostscript can be used: found on the system or set by hand. Otherwise the
    // user is offered the download page.
    static bool CheckGhostscript(QWidget* parent);
    // The one message that tells the user why a translation gave fewer pages than asked
    // for; empty when there is nothing to tell (success, or the user's own cancel).
    static QString ResultMessage(TTranslateResult result, const QString& pdfFile, int pages, int pagesTotal);

private:
    QString FpdfFile;
    int Fstorage = 0;
};
