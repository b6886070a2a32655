#pragma once
// TObjectPropertyPanel: the panel at the right of the page view (pnlProperty). Its upper part
// shows the rectangle of the selected object (pnlPosition), its lower part is the notebook
// nbProperty with one page per object kind. Every control edits the entry of the object
// selected in the page view through the page editor, so each edit is one undoable step.

#include "uExtendDialogs.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class TEmbeddedInfo;
class TPageEditor;
class TRadioGroup;

// An up-down pair of arrow buttons tied to an edit, which shows its position.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    TUpDown(QLineEdit *associate, int min, int max, int increment, QWidget *parent = nullptr);
    int position() const { return Fposition; }
    // Limits the value to the range and, unless told otherwise, shows it in the edit.
    void setPosition(int value, bool showInEdit = true);
    QToolButton *upButton() const { return Fup; }
    QToolButton *downButton() const { return Fdown; }

signals:
    // The user clicked an arrow.
    void clicked(int position);

private:
    void Step(int direction);

    QLineEdit *Fassociate;
    QToolButton *Fup;
    QToolButton *Fdown;
    int Fmin;
    int Fmax;
    int Fincrement;
    int Fposition;
};

// A colour swatch that reports a mouse release.
class TColorSwatch : public QFrame
{
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget *parent = nullptr);
    // A stored colour value: red in the low byte, then green, then blue.
    void setColorValue(qint32 value);
    qint32 colorValue() const { return Fvalue; }

signals:
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint32 Fvalue = 0;
};

// Stored colour values and QColor.
QColor ColorOfValue(qint32 value);
qint32 ValueOfColor(const QColor &color);

// The platform's colour dialog starting at `value`; `value` itself when cancelled.
qint32 PickColor(QWidget *owner, qint32 value);

class TObjectPropertyPanel : public QFrame
{
    Q_OBJECT
public:
    enum TPage {
        pgDefault,
        pgLink,
        pgText,
        pgImage,
        pgAudio,
        pgVideo,
        pgGif
    };

    // The placeholder shown in an empty web address field.
    static const QString PlaceholderAddress;

    TObjectPropertyPanel(TPageEditor *editor, QWidget *parent = nullptr);

    QStackedWidget *nbProperty() const { return FnbProperty; }
    // Fills the position fields and the kind's page from the entry.
    void ShowObjectProperties(const TEmbeddedInfo &info);
    // Enables the position fields and their labels; disabling also shows the empty page.
    void EnablePositionFields(bool enabled);

    // The file pickers, also opened by double-clicking an object.
    void btnSelImagePathClick();
    void btnSelAudioFileClick();
    void btnSelVideoFileClick();
    void btnPreviewImageClick();
    void btnSelGifPathClick();

private:
    QWidget *CreatePositionPanel();
    QWidget *CreateLinkPage();
    QWidget *CreateTextPage();
    QWidget *CreateImagePage();
    QWidget *CreateAudioPage();
    QWidget *CreateVideoPage();
    QWidget *CreateGifPage();
    QWidget *CreateTransparencyRow(QWidget *page, const char *editName, const char *upDownName, QLineEdit *&edit,
                                   TUpDown *&upDown, QLabel **label = nullptr);

    void OnObjectPositionExit(int which);
    void rgLinkTypeClick(int index);
    void edtUrlKeyUp();
    void edtPageIndexKeyUp();
    void mmoTextChange();
    void cbbFontNameChange(int index);
    void cbbFontSizeChange(const QString &text);
    void shpFontColorMouseUp();
    void chkTextStyleClick(QCheckBox *box);
    void chkFillBackgroundClick();
    void shpBkColorMouseUp();
    void edtTransparencyKeyUp(QLineEdit *edit, TUpDown *upDown);
    void udTransparencyClick(int position);
    void edtImagePathChange();
    void chkClickEventClick();
    void rgClickEventClick(int index);
    void edtImagePageAddressKeyUp();
    void edtImagePageIndexKeyUp();
    void chkAudioFromNetClick();
    void edtAudioPathChange();
    void edtPreviewImageChange();
    void chkVideoFromNetClick();
    void edtVideoPathChange();
    void edtGifPathChange();
    void udGifIntervalClick(int position);

    void UpdateLinkRows();
    void UpdateClickRows();
    void UpdateFillControls();
    void UpdateVideoWebRows();
    // Open-file dialog starting in the folder of the remembered file; stores the chosen file
    // in the setting. Empty when cancelled.
    QString PickFile(QString &rememberedFile, TFileKind kind);
    // Runs a change of the selected object; an error is shown to the user.
    TEmbeddedInfo *Selected() const;
    bool Change(int field, const std::function<void(TEmbeddedInfo &)> &change, int look);

    // The editor goes before the panel when the window closes.
    QPointer<TPageEditor> Feditor;
    // Set while the controls are filled from an entry, so their change handlers keep still.
    bool Ffilling = false;

    QStackedWidget *FnbProperty;
    QLineEdit *edtLeft, *edtTop, *edtWidth, *edtHeight;
    QList<QWidget *> FpositionLabels;

    TRadioGroup *rgLinkType;
    QLabel *lblPageAddress, *lblPageIndex;
    QLineEdit *edtUrl, *edtPageIndex;

    QPlainTextEdit *mmoText;
    QComboBox *cbbFontName, *cbbFontSize;
    TColorSwatch *shpFontColor, *shpBkColor;
    QCheckBox *chkBold, *chkItalic, *chkUnderline, *chkFillBackground;
    QLabel *lblBkColor, *lblTextTransparency;
    QLineEdit *edtTextTransparency;
    TUpDown *udTextTransparency;

    QLineEdit *edtImagePath;
    QToolButton *btnSelImagePath;
    QLineEdit *edtImageTransparency;
    TUpDown *udImageTransparency;
    QCheckBox *chkClickEvent;
    TRadioGroup *rgClickEvent;
    QLabel *lblImagePageAddress, *lblImagePageIndex;
    QLineEdit *edtImagePageAddress, *edtImagePageIndex;

    QCheckBox *chkAudioFromNet;
    QLineEdit *edtAudioPath;
    QToolButton *btnSelAudioFile;

    QLineEdit *edtPreviewImage;
    QToolButton *btnPreviewImage;
    QCheckBox *chkVideoFromNet;
    QLineEdit *edtVideoPath;
    QToolButton *btnSelVideoFile;
    QLabel *lblVideoWebHint, *lblVideoWebExample;

    QLineEdit *edtGifPath;
    QToolButton *btnSelGifPath;
    QLabel *lblExtracting;
    QLineEdit *edtGifTransparency;
    TUpDown *udGifTransparency;
    QLabel *lblGifInterval;
    QLineEdit *edtGifInterval;
    TUpDown *udGifInterval;
};
