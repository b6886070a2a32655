/*
 * Shows the selected page object in a panel of input fields and passes the user's edits back to
 * the page editor. ShowObjectProperties copies an object into the fields and turns to the page for
 * its kind. In the other direction a field's handler compares the new value with the object, wraps
 * the setter in a function and hands it to Change, which lets the editor apply it. Ffilling is set
 * while code fills the fields, so that handlers do not take this for user input. The file pickers
 * only set a path field, whose change signal does the rest.
 */
#include "uObjectProperties.h"

#include "uCommonEvents.h"
#include "uEmbeddedInfo.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uPageEditor.h"
#include "uRadioGroup.h"
#include "uUserConfig.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// Page targets are stored 0-based and shown 1-based; a target that is no integer shows nothing.
QString PageNumberText(const QString &stored)
{
    // Stored "0" gives "1" and stored "-1" gives "0", while a web address gives an empty text. The
    // sum is made in 64 bits because 2147483647 + 1 would overflow an int.
    bool ok = false;
    const int index = stored.trimmed().toInt(&ok);
    return ok ? QString::number(qint64(index) + 1) : QString();
}

// The text can hold fewer digits than the object's value. OnObjectPositionExit therefore must not
// read it back unless the user typed something.
QString TruncatedDecimal(double value)
{
    return FormatDecimal(3, 2, value);
}

void SetGrey(QWidget *widget)
{
    // Works on a copy of the label's own palette, so the other colour roles keep their values.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    widget->setPalette(palette);
}

QToolButton *EllipsisButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

QLineEdit *NamedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox *NamedCheck(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel *NamedLabel(const char *name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Puts widgets side by side without margins; line edits take the spare width and the others keep
// their size. The layout must remain a QHBoxLayout, because callers cast it to that type to append
// a stretch.
QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, qobject_cast<QLineEdit *>(widget) ? 1 : 0);
    return row;
}

// Changes that the panel makes to objects of one kind.
template <typename T, typename F> std::function<void(TEmbeddedInfo &)> As(F f)
{
    // Turns a function for one kind of object into one that accepts the base class. If the object
    // it meets is of another kind, nothing happens and no error is raised. The function f is
    // copied into the result, so captured values must be held by value, not by reference to
    // locals.
    return [f](TEmbeddedInfo &info) {
        if (auto *typed = dynamic_cast<T *>(&info))
            f(*typed);
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Small controls

TUpDown::TUpDown(QLineEdit *associate, int min, int max, int increment, QWidget *parent)
    : QWidget(parent), Fassociate(associate), Fup(new QToolButton(this)), Fdown(new QToolButton(this)), Fmin(min),
      Fmax(max), Fincrement(increment), Fposition(min)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Fup->setArrowType(Qt::UpArrow);
    Fdown->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {Fup, Fdown}) {
        button->setFixedSize(16, 11);
        // Holding an arrow down repeats clicked, so one long press runs Step many times and
        // reports a new position for each repeat.
        button->setAutoRepeat(true);
        layout->addWidget(button);
    }
    connect(Fup, &QToolButton::clicked, this, [this] { Step(1); });
    connect(Fdown, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Limits the value to the range before storing it: with 0 to 100, 150 becomes 100 and -5 becomes
// 0. The edit is written only if its text differs, so the cursor stays put while a valid number is
// being typed. With showInEdit false the position changes but the typed text remains. No clicked
// signal is emitted here, which lets code set the position silently.
void TUpDown::setPosition(int value, bool showInEdit)
{
    Fposition = qBound(Fmin, value, Fmax);
    if (showInEdit && Fassociate && Fassociate->text() != QString::number(Fposition))
        Fassociate->setText(QString::number(Fposition));
}

// Moves by one increment and reports the limited result. At the end of the range the position
// stays the same but clicked is still emitted, so receivers compare it with the stored value. With
// 10 to 1000 in steps of 10, 990 goes to 1000 and then stays there.
void TUpDown::Step(int direction)
{
    setPosition(Fposition + direction * Fincrement);
    emit clicked(Fposition);
}

TColorSwatch::TColorSwatch(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(40, 20);
    // The colour is shown through the palette's Window role, which Qt paints behind the widget
    // only with this switched on.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setColorValue(0);
}

void TColorSwatch::setColorValue(qint32 value)
{
    // The value is kept beside the palette so it can be handed back exactly as it was given; the
    // colour made from it uses just the lower 24 bits.
    Fvalue = value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorOfValue(value));
    setPalette(palette);
    update();
}

// Acts like a button: Qt sends the release to the widget where the press began, even if the mouse
// has left it. Testing the position lets the user cancel by dragging off the swatch before letting
// go.
void TColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit released();
}

// Red sits in the lowest byte, the reverse of the usual 0xRRGGBB. The value 0x00FF8000 thus gives
// red 0, green 128 and blue 255, and 0x000000FF is pure red.
QColor ColorOfValue(qint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ColorOfValue for the lower 24 bits: red 255, green 128, blue 0 gives 0x000080FF.
// Alpha is dropped and the top byte is zero.
qint32 ValueOfColor(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// Blocks until the dialog closes. Cancel yields an invalid QColor, and the old value is then
// returned untouched, so callers recognise a cancelled dialog by comparing the values.
qint32 PickColor(QWidget *owner, qint32 value)
{
    const QColor chosen = QColorDialog::getColor(ColorOfValue(value), owner);
    return chosen.isValid() ? ValueOfColor(chosen) : value;
}

// ---------------------------------------------------------------------------------------------
// The panel

const QString TObjectPropertyPanel::PlaceholderAddress = QStringLiteral("https://www.example.com/");

TObjectPropertyPanel::TObjectPropertyPanel(TPageEditor *editor, QWidget *parent) : QFrame(parent), Feditor(editor)
{
    setObjectName(QStringLiteral("pnlProperty"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(250);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CreatePositionPanel());

    auto *properties = new QGroupBox(QStringLiteral("Properties"), this);
    properties->setObjectName(QStringLiteral("gbProperties"));
    auto *propertiesLayout = new QVBoxLayout(properties);
    FnbProperty = new QStackedWidget(properties);
    FnbProperty->setObjectName(QStringLiteral("nbProperty"));
    auto *empty = new QWidget(FnbProperty);
    empty->setObjectName(QStringLiteral("Default"));
    // The order in which pages are added must agree with the pg constants, because these are
    // passed to setCurrentIndex. The empty page comes first and is the one shown when no object is
    // selected.
    FnbProperty->addWidget(empty);
    FnbProperty->addWidget(CreateLinkPage());
    FnbProperty->addWidget(CreateTextPage());
    FnbProperty->addWidget(CreateImagePage());
    FnbProperty->addWidget(CreateAudioPage());
    FnbProperty->addWidget(CreateVideoPage());
    FnbProperty->addWidget(CreateGifPage());
    propertiesLayout->addWidget(FnbProperty);
    propertiesLayout->addStretch(1);
    layout->addWidget(properties, 1);
    // One width for every kind of object, so the page view does not jump when another kind
    // is selected.
    setFixedWidth(qMax(250, sizeHint().width()));
}

QWidget *TObjectPropertyPanel::CreatePositionPanel()
{
    auto *box = new QGroupBox(QStringLiteral("Position"), this);
    box->setObjectName(QStringLiteral("pnlPosition"));
    auto *form = new QFormLayout(box);
    struct Field {
        const char *name;
        const char *label;
        QLineEdit **edit;
    };
    // The table holds the addresses of the member pointers, so the loop can create an edit and
    // store it in its member. The row number goes on to OnObjectPositionExit as the number of the
    // coordinate: 0 left, 1 top, 2 width, 3 height.
    const Field fields[] = {{"edtLeft", "Left:", &edtLeft},
                            {"edtTop", "Top:", &edtTop},
                            {"edtWidth", "Width:", &edtWidth},
                            {"edtHeight", "Height:", &edtHeight}};
    for (int i = 0; i < 4; ++i) {
        QLineEdit *edit = NamedEdit(fields[i].name, box);
        *fields[i].edit = edit;
        InstallKeyFilter(edit, TKeyFilter::kfSigned);
        auto *label = new QLabel(QString::fromLatin1(fields[i].label), box);
        FpositionLabels.append(label);
        form->addRow(label, edit);
        // editingFinished comes on Enter or when the focus leaves, so the object does not jump
        // about while a number is half typed.
        connect(edit, &QLineEdit::editingFinished, this, [this, i] { OnObjectPositionExit(i); });
    }
    return box;
}

// Builds the opacity row for the text, image and gif pages. The edit and the arrows are returned
// through references to the panel's members, and the caption through label if the caller passes
// one. Only the text page does, since it has to disable the whole row.
QWidget *TObjectPropertyPanel::CreateTransparencyRow(QWidget *page, const char *editName, const char *upDownName,
                                                     QLineEdit *&edit, TUpDown *&upDown, QLabel **label)
{
    edit = NamedEdit(editName, page);
    edit->setMaximumWidth(60);
    InstallKeyFilter(edit, TKeyFilter::kfUnsigned);
    upDown = new TUpDown(edit, 0, 100, 1, page);
    upDown->setObjectName(QString::fromLatin1(upDownName));
    // The lambda below keeps these two pointers, which lets one handler serve all three pages.
    QLineEdit *e = edit;
    TUpDown *u = upDown;
    // textEdited reports typing only. When the arrows or ShowObjectProperties write into the edit,
    // this handler is not run.
    connect(edit, &QLineEdit::textEdited, this, [this, e, u] { edtTransparencyKeyUp(e, u); });
    connect(upDown, &TUpDown::clicked, this, &TObjectPropertyPanel::udTransparencyClick);
    // The stored value is the object's opacity: 100 covers what lies below.
    auto *caption = new QLabel(QStringLiteral("Opacity:"), page);
    if (label)
        *label = caption;
    auto *percent = new QLabel(QStringLiteral("%"), page);
    auto *row = Row(page, {caption, edit, upDown, percent});
    // The edit is at most 60 pixels wide, so this stretch takes up the remaining width and keeps
    // the row at the left.
    static_cast<QHBoxLayout *>(row->layout())->addStretch(1);
    return row;
}

QWidget *TObjectPropertyPanel::CreateLinkPage()
{
    // Created without a parent; the stacked widget becomes its owner when the constructor adds it.
    // The same goes for the other property pages.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("LinkProperty"));
    auto *layout = new QVBoxLayout(page);
    rgLinkType = new TRadioGroup(QStringLiteral("Link type"), page);
    rgLinkType->setObjectName(QStringLiteral("rgLinkType"));
    // The position of an item is its stored link type: rgLinkTypeClick casts the index straight to
    // TEmbeddedLinkType. Items must not be reordered or inserted without regard to those values.
    rgLinkType->setItems({QStringLiteral("Go to page"), QStringLiteral("Open a link")});
    layout->addWidget(rgLinkType);
    lblPageAddress = NamedLabel("lblPageAddress", QStringLiteral("Web address:"), page);
    edtUrl = NamedEdit("edtUrl", page);
    edtUrl->setPlaceholderText(PlaceholderAddress);
    lblPageIndex = NamedLabel("lblPageIndex", QStringLiteral("Page index:"), page);
    edtPageIndex = NamedEdit("edtPageIndex", page);
    InstallKeyFilter(edtPageIndex, TKeyFilter::kfSigned);
    // Both pairs of label and edit are placed under each other, and UpdateLinkRows shows one pair
    // at a time.
    for (QWidget *widget : {static_cast<QWidget *>(lblPageAddress), static_cast<QWidget *>(edtUrl),
                            static_cast<QWidget *>(lblPageIndex), static_cast<QWidget *>(edtPageIndex)})
        layout->addWidget(widget);
    layout->addStretch(1);
    connect(rgLinkType, &TRadioGroup::itemIndexChanged, this, &TObjectPropertyPanel::rgLinkTypeClick);
    // textEdited is silent when setText fills the field, which is why the handlers of these two
    // edits do without a test of Ffilling.
    connect(edtUrl, &QLineEdit::textEdited, this, &TObjectPropertyPanel::edtUrlKeyUp);
    connect(edtPageIndex, &QLineEdit::textEdited, this, &TObjectPropertyPanel::edtPageIndexKeyUp);
    return page;
}

QWidget *TObjectPropertyPanel::CreateTextPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TextProperty"));
    auto *layout = new QVBoxLayout(page);
    mmoText = new QPlainTextEdit(page);
    mmoText->setObjectName(QStringLiteral("mmoText"));
    mmoText->setMaximumHeight(90);
    layout->addWidget(mmoText);

    auto *form = new QFormLayout;
    cbbFontName = new QComboBox(page);
    cbbFontName->setObjectName(QStringLiteral("cbbFontName"));
    // The index in this list is the stored font type, 0 to 2. ShowObjectProperties tests against
    // the same count, so a new entry needs a change there too.
    cbbFontName->addItems({QStringLiteral("SERIF"), QStringLiteral("SANS_SERIF"), QStringLiteral("MONOSPACE")});
    form->addRow(QStringLiteral("Font name:"), cbbFontName);
    cbbFontSize = new QComboBox(page);
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    cbbFontSize->setEditable(true);
    // A typed size applies to the object but is not added to the list.
    cbbFontSize->setInsertPolicy(QComboBox::NoInsert);
    // Typing "2" must mean 2, not the first listed size that starts with it.
    cbbFontSize->setCompleter(nullptr);
    for (const char *size :
         {"5", "6", "7", "8", "10", "9", "11", "12", "14", "16", "18", "22", "20", "24", "26", "28", "36", "48", "72"})
        cbbFontSize->addItem(QString::fromLatin1(size));
    form->addRow(QStringLiteral("Font size:"), cbbFontSize);
    shpFontColor = new TColorSwatch(page);
    shpFontColor->setObjectName(QStringLiteral("shpFontColor"));
    form->addRow(QStringLiteral("Font color:"), shpFontColor);
    layout->addLayout(form);

    chkBold = NamedCheck("chkBold", QStringLiteral("Bold"), page);
    chkItalic = NamedCheck("chkItalic", QStringLiteral("Italic"), page);
    chkUnderline = NamedCheck("chkUnderline", QStringLiteral("Underline"), page);
    layout->addWidget(Row(page, {chkBold, chkItalic, chkUnderline}));
    chkFillBackground = NamedCheck("chkFillBackground", QStringLiteral("Fill background"), page);
    layout->addWidget(chkFillBackground);
    lblBkColor = NamedLabel("lblBkColor", QStringLiteral("Background color:"), page);
    shpBkColor = new TColorSwatch(page);
    shpBkColor->setObjectName(QStringLiteral("shpBkColor"));
    auto *bkRow = Row(page, {lblBkColor, shpBkColor});
    static_cast<QHBoxLayout *>(bkRow->layout())->addStretch(1);
    layout->addWidget(bkRow);
    // The caption is handed over as well, because UpdateFillControls disables it together with the
    // edit and the arrows.
    layout->addWidget(CreateTransparencyRow(page, "edtTextTransparency", "udTextTransparency", edtTextTransparency,
                                            udTextTransparency, &lblTextTransparency));
    layout->addStretch(1);

    // textChanged is also emitted when code sets the text, so mmoTextChange has to check Ffilling
    // and compare the contents.
    connect(mmoText, &QPlainTextEdit::textChanged, this, &TObjectPropertyPanel::mmoTextChange);
    connect(cbbFontName, &QComboBox::activated, this, &TObjectPropertyPanel::cbbFontNameChange);
    // Reports both a size picked from the list and one typed by hand. Code that sets the text
    // triggers it too, unlike activated on the font name, which is for user choices only.
    connect(cbbFontSize, &QComboBox::currentTextChanged, this, &TObjectPropertyPanel::cbbFontSizeChange);
    connect(shpFontColor, &TColorSwatch::released, this, &TObjectPropertyPanel::shpFontColorMouseUp);
    connect(shpBkColor, &TColorSwatch::released, this, &TObjectPropertyPanel::shpBkColorMouseUp);
    // One handler serves the three boxes and tells them apart by pointer. clicked is not emitted
    // by setChecked, so filling the panel does not start it.
    for (QCheckBox *box : {chkBold, chkItalic, chkUnderline})
        connect(box, &QCheckBox::clicked, this, [this, box] { chkTextStyleClick(box); });
    connect(chkFillBackground, &QCheckBox::clicked, this, &TObjectPropertyPanel::chkFillBackgroundClick);
    return page;
}

QWidget *TObjectPropertyPanel::CreateImagePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ImageProperty"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Image file:"), page));
    edtImagePath = NamedEdit("edtImagePath", page);
    btnSelImagePath = EllipsisButton("btnSelImagePath", page);
    layout->addWidget(Row(page, {edtImagePath, btnSelImagePath}));
    layout->addWidget(CreateTransparencyRow(page, "edtImageTransparency", "udImageTransparency", edtImageTransparency,
                                            udImageTransparency));
    chkClickEvent = NamedCheck("chkClickEvent", QStringLiteral("Add click event"), page);
    layout->addWidget(chkClickEvent);
    rgClickEvent = new TRadioGroup(QString(), page);
    rgClickEvent->setObjectName(QStringLiteral("rgClickEvent"));
    // The item positions double as click types, kClickPage and kClickWeb, and are stored as such
    // by rgClickEventClick.
    rgClickEvent->setItems({QStringLiteral("Go to page"), QStringLiteral("Open a link")});
    rgClickEvent->setItemIndex(kClickWeb);
    layout->addWidget(rgClickEvent);
    lblImagePageAddress = NamedLabel("lblImagePageAddress", QStringLiteral("Page address:"), page);
    edtImagePageAddress = NamedEdit("edtImagePageAddress", page);
    edtImagePageAddress->setPlaceholderText(PlaceholderAddress);
    lblImagePageIndex = NamedLabel("lblImagePageIndex", QStringLiteral("Page index:"), page);
    edtImagePageIndex = NamedEdit("edtImagePageIndex", page);
    InstallKeyFilter(edtImagePageIndex, TKeyFilter::kfSigned);
    for (QWidget *widget : {static_cast<QWidget *>(lblImagePageAddress), static_cast<QWidget *>(edtImagePageAddress),
                            static_cast<QWidget *>(lblImagePageIndex), static_cast<QWidget *>(edtImagePageIndex)})
        layout->addWidget(widget);
    layout->addStretch(1);

    // textChanged rather than textEdited, so that a path written by the picker with setText
    // reaches the object the same way as a typed one. The audio, video, preview and gif paths work
    // alike.
    connect(edtImagePath, &QLineEdit::textChanged, this, &TObjectPropertyPanel::edtImagePathChange);
    connect(btnSelImagePath, &QToolButton::clicked, this, &TObjectPropertyPanel::btnSelImagePathClick);
    connect(chkClickEvent, &QCheckBox::clicked, this, &TObjectPropertyPanel::chkClickEventClick);
    connect(rgClickEvent, &TRadioGroup::itemIndexChanged, this, &TObjectPropertyPanel::rgClickEventClick);
    connect(edtImagePageAddress, &QLineEdit::textEdited, this, &TObjectPropertyPanel::edtImagePageAddressKeyUp);
    connect(edtImagePageIndex, &QLineEdit::textEdited, this, &TObjectPropertyPanel::edtImagePageIndexKeyUp);
    return page;
}

QWidget *TObjectPropertyPanel::CreateAudioPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("AudioProperty"));
    auto *layout = new QVBoxLayout(page);
    chkAudioFromNet = NamedCheck("chkAudioFromNet", QStringLiteral("From the website"), page);
    layout->addWidget(chkAudioFromNet);
    layout->addWidget(new QLabel(QStringLiteral("Audio file:"), page));
    edtAudioPath = NamedEdit("edtAudioPath", page);
    btnSelAudioFile = EllipsisButton("btnSelAudioFile", page);
    layout->addWidget(Row(page, {edtAudioPath, btnSelAudioFile}));
    layout->addStretch(1);
    connect(chkAudioFromNet, &QCheckBox::clicked, this, &TObjectPropertyPanel::chkAudioFromNetClick);
    connect(edtAudioPath, &QLineEdit::textChanged, this, &TObjectPropertyPanel::edtAudioPathChange);
    connect(btnSelAudioFile, &QToolButton::clicked, this, &TObjectPropertyPanel::btnSelAudioFileClick);
    return page;
}

QWidget *TObjectPropertyPanel::CreateVideoPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("VideoProperty"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Preview image:"), page));
    edtPreviewImage = NamedEdit("edtPreviewImage", page);
    btnPreviewImage = EllipsisButton("btnPreviewImage", page);
    layout->addWidget(Row(page, {edtPreviewImage, btnPreviewImage}));
    chkVideoFromNet = NamedCheck("chkVideoFromNet", QStringLiteral("From the website"), page);
    layout->addWidget(chkVideoFromNet);
    layout->addWidget(new QLabel(QStringLiteral("Video file:"), page));
    edtVideoPath = NamedEdit("edtVideoPath", page);
    btnSelVideoFile = EllipsisButton("btnSelVideoFile", page);
    layout->addWidget(Row(page, {edtVideoPath, btnSelVideoFile}));
    lblVideoWebHint =
        NamedLabel("lblVideoWebHint", QStringLiteral("Give the address of the video's web page, such as:"), page);
    lblVideoWebHint->setWordWrap(true);
    lblVideoWebExample =
        NamedLabel("lblVideoWebExample", QStringLiteral("https://video.example.com/watch?v=a1b2c3"), page);
    SetGrey(lblVideoWebHint);
    SetGrey(lblVideoWebExample);
    layout->addWidget(lblVideoWebHint);
    layout->addWidget(lblVideoWebExample);
    layout->addStretch(1);
    connect(edtPreviewImage, &QLineEdit::textChanged, this, &TObjectPropertyPanel::edtPreviewImageChange);
    connect(btnPreviewImage, &QToolButton::clicked, this, &TObjectPropertyPanel::btnPreviewImageClick);
    connect(chkVideoFromNet, &QCheckBox::clicked, this, &TObjectPropertyPanel::chkVideoFromNetClick);
    connect(edtVideoPath, &QLineEdit::textChanged, this, &TObjectPropertyPanel::edtVideoPathChange);
    connect(btnSelVideoFile, &QToolButton::clicked, this, &TObjectPropertyPanel::btnSelVideoFileClick);
    return page;
}

QWidget *TObjectPropertyPanel::CreateGifPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("GifProperty"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Image path:"), page));
    edtGifPath = NamedEdit("edtGifPath", page);
    btnSelGifPath = EllipsisButton("btnSelGifPath", page);
    layout->addWidget(Row(page, {edtGifPath, btnSelGifPath}));
    lblExtracting = NamedLabel("lblExtracting", QStringLiteral("Extracting, please wait..."), page);
    QPalette red = lblExtracting->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblExtracting->setPalette(red);
    // Shown just for the time that edtGifPathChange needs to apply a new path.
    lblExtracting->hide();
    layout->addWidget(lblExtracting);
    layout->addWidget(
        CreateTransparencyRow(page, "edtGifTransparency", "udGifTransparency", edtGifTransparency, udGifTransparency));
    // The frame interval controls exist but are not offered.
    lblGifInterval = NamedLabel("lblGifInterval", QStringLiteral("Interval:"), page);
    edtGifInterval = NamedEdit("edtGifInterval", page);
    edtGifInterval->setReadOnly(true);
    // Steps through 10 to 1000 by tens. An interval outside this range appears as the nearest
    // limit, while the object keeps its own value until an arrow is clicked.
    udGifInterval = new TUpDown(edtGifInterval, 10, 1000, 10, page);
    udGifInterval->setObjectName(QStringLiteral("udGifInterval"));
    udGifInterval->setPosition(100);
    auto *intervalRow = Row(page, {lblGifInterval, edtGifInterval, udGifInterval});
    intervalRow->hide();
    layout->addWidget(intervalRow);
    layout->addStretch(1);
    connect(edtGifPath, &QLineEdit::textChanged, this, &TObjectPropertyPanel::edtGifPathChange);
    connect(btnSelGifPath, &QToolButton::clicked, this, &TObjectPropertyPanel::btnSelGifPathClick);
    connect(udGifInterval, &TUpDown::clicked, this, &TObjectPropertyPanel::udGifIntervalClick);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Filling

void TObjectPropertyPanel::EnablePositionFields(bool enabled)
{
    // Enabling only unlocks the fields; their contents come from ShowObjectProperties. Disabling
    // also empties them and turns to the blank page, so nothing of the last object remains
    // visible.
    for (QWidget *widget : {edtLeft, edtTop, edtWidth, edtHeight})
        widget->setEnabled(enabled);
    for (QWidget *label : FpositionLabels)
        label->setEnabled(enabled);
    if (!enabled) {
        // Clearing is done under the flag because it is not user input.
        Ffilling = true;
        for (QLineEdit *edit : {edtLeft, edtTop, edtWidth, edtHeight})
            edit->clear();
        Ffilling = false;
        FnbProperty->setCurrentIndex(pgDefault);
    }
}

// Fills the position fields and the page that fits the object's kind. The static casts rely on
// kind() telling the true class. In each case the values come first, then the Update method that
// reads them back from the controls, and last the page switch, so the user does not see fields of
// the previous object.
void TObjectPropertyPanel::ShowObjectProperties(const TEmbeddedInfo &info)
{
    // Several controls signal a change even when code sets them. With the flag up their handlers
    // return before calling Change. It must come down again at the end: a return added in between
    // would leave the panel deaf to later edits.
    Ffilling = true;
    edtLeft->setText(TruncatedDecimal(info.left()));
    edtTop->setText(TruncatedDecimal(info.top()));
    edtWidth->setText(TruncatedDecimal(info.width()));
    edtHeight->setText(TruncatedDecimal(info.height()));
    switch (info.kind()) {
    case TEmbeddedKind::Link: {
        const auto &link = static_cast<const TLinkEmbeddedInfo &>(info);
        rgLinkType->setItemIndex(link.linkType());
        // The one stored target fills both fields and only the one for the link type is visible. A
        // page target "4" gives the page index "5"; a web address leaves the page index empty.
        edtUrl->setText(link.linkDest());
        edtPageIndex->setText(PageNumberText(link.linkDest()));
        UpdateLinkRows();
        FnbProperty->setCurrentIndex(pgLink);
        break;
    }
    case TEmbeddedKind::Text: {
        const auto &text = static_cast<const TTextEmbeddedInfo &>(info);
        // Setting the same text again would move the cursor to the start and drop the memo's undo
        // history, which would disturb a user who is typing while the panel is refreshed.
        if (mmoText->toPlainText() != text.text())
            mmoText->setPlainText(text.text());
        // A font type outside 0 to 2 selects no entry, rather than showing a font the object does
        // not have.
        cbbFontName->setCurrentIndex(text.fontType() >= 0 && text.fontType() < 3 ? text.fontType() : -1);
        cbbFontSize->setCurrentText(QString::number(text.fontSize()));
        shpFontColor->setColorValue(text.fontColor());
        chkBold->setChecked(text.Bold());
        chkItalic->setChecked(text.Italic());
        chkUnderline->setChecked(text.Underline());
        chkFillBackground->setChecked(text.fillBackground());
        shpBkColor->setColorValue(text.backgroundColor());
        udTextTransparency->setPosition(info.transparency());
        // Has to follow the setting of the check box above, since it reads the box and not the
        // object.
        UpdateFillControls();
        FnbProperty->setCurrentIndex(pgText);
        break;
    }
    case TEmbeddedKind::Image: {
        const auto &image = static_cast<const TImageEmbeddedInfo &>(info);
        edtImagePath->setText(image.resourceFile());
        udImageTransparency->setPosition(info.transparency());
        const quint8 click = image.clickType();
        chkClickEvent->setChecked(click != kClickNone);
        if (click == kClickPage || click == kClickWeb)
            rgClickEvent->setItemIndex(click);
        // The click target is one text with two meanings, so just the field that fits the click
        // type receives it. A target "2" of type kClickPage shows page 3 and an empty address.
        edtImagePageAddress->setText(click == kClickWeb ? image.clickDesc() : QString());
        edtImagePageIndex->setText(click == kClickPage ? PageNumberText(image.clickDesc()) : QString());
        UpdateClickRows();
        FnbProperty->setCurrentIndex(pgImage);
        break;
    }
    case TEmbeddedKind::Audio: {
        const auto &audio = static_cast<const TAudioEmbeddedInfo &>(info);
        chkAudioFromNet->setChecked(audio.resourceType() == ert_FromWeb);
        // A web address cannot be picked from disk, so the file button is offered for local files
        // only.
        btnSelAudioFile->setVisible(!chkAudioFromNet->isChecked());
        edtAudioPath->setText(audio.resourceFile());
        FnbProperty->setCurrentIndex(pgAudio);
        break;
    }
    case TEmbeddedKind::Video: {
        const auto &video = static_cast<const TVideoEmbeddedInfo &>(info);
        edtPreviewImage->setText(video.previewImage());
        chkVideoFromNet->setChecked(video.resourceType() == ert_FromWeb);
        edtVideoPath->setText(video.resourceFile());
        UpdateVideoWebRows();
        FnbProperty->setCurrentIndex(pgVideo);
        break;
    }
    case TEmbeddedKind::Gif: {
        const auto &gif = static_cast<const TGifEmbeddedInfo &>(info);
        edtGifPath->setText(gif.resourceFile());
        udGifTransparency->setPosition(info.transparency());
        udGifInterval->setPosition(gif.interval());
        FnbProperty->setCurrentIndex(pgGif);
        break;
    }
    }
    Ffilling = false;
}

void TObjectPropertyPanel::UpdateLinkRows()
{
    // Reads the radio group, not the object, so it must run after setItemIndex. Any index other
    // than elk_web, including -1 for no choice, shows the page row.
    const bool web = rgLinkType->itemIndex() == elk_web;
    lblPageAddress->setVisible(web);
    edtUrl->setVisible(web);
    lblPageIndex->setVisible(!web);
    edtPageIndex->setVisible(!web);
}

void TObjectPropertyPanel::UpdateClickRows()
{
    // Two separate rules: the check box decides whether the fields can be used, the radio group
    // which pair is visible. With the event off, the chosen pair stays in view but disabled.
    const bool on = chkClickEvent->isChecked();
    const bool web = rgClickEvent->itemIndex() == kClickWeb;
    rgClickEvent->setEnabled(on);
    for (QWidget *widget : {static_cast<QWidget *>(lblImagePageAddress), static_cast<QWidget *>(edtImagePageAddress),
                            static_cast<QWidget *>(lblImagePageIndex), static_cast<QWidget *>(edtImagePageIndex)})
        widget->setEnabled(on);
    lblImagePageAddress->setVisible(web);
    edtImagePageAddress->setVisible(web);
    lblImagePageIndex->setVisible(!web);
    edtImagePageIndex->setVisible(!web);
}

void TObjectPropertyPanel::UpdateFillControls()
{
    // Opacity belongs to this group: for a text object it can be edited only while the background
    // is filled. Disabling the controls does not alter the stored colour or opacity.
    const bool on = chkFillBackground->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(lblBkColor), static_cast<QWidget *>(shpBkColor),
                            static_cast<QWidget *>(lblTextTransparency), static_cast<QWidget *>(edtTextTransparency),
                            static_cast<QWidget *>(udTextTransparency)})
        widget->setEnabled(on);
}

void TObjectPropertyPanel::UpdateVideoWebRows()
{
    const bool web = chkVideoFromNet->isChecked();
    btnSelVideoFile->setVisible(!web);
    lblVideoWebHint->setVisible(web);
    lblVideoWebExample->setVisible(web);
}

// ---------------------------------------------------------------------------------------------
// Changes

TEmbeddedInfo *TObjectPropertyPanel::Selected() const
{
    // Null when there is no editor. Handlers test the result, mostly by a dynamic_cast that also
    // yields null for an object of another kind.
    return Feditor ? Feditor->SelectedInfo() : nullptr;
}

// The single way by which the property pages alter the object. The editor gets the field that
// changes, the function that does it and the look, which says what has to be redrawn. A QbError
// from the editor or a setter is shown to the user and ends here with false; other exceptions pass
// through. The enums arrive as ints and are cast back.
bool TObjectPropertyPanel::Change(int field, const std::function<void(TEmbeddedInfo &)> &change, int look)
{
    if (!Feditor)
        return false;
    try {
        return Feditor->ChangeSelectedObject(TObjectField(field), change, TObjectLook(look));
    } catch (const QbError &e) {
        ShowError(window(), e.text());
        return false;
    }
}

void TObjectPropertyPanel::OnObjectPositionExit(int which)
{
    // The same order as the table in CreatePositionPanel, because which is the row number from
    // there.
    QLineEdit *const fields[] = {edtLeft, edtTop, edtWidth, edtHeight};
    QLineEdit *edit = fields[which];
    // Only a field the user typed in: a value shown truncated must not be stored truncated.
    if (Ffilling || !edit->isModified() || !Feditor)
        return;
    // setText clears the modified mark and typing sets it. Clearing it before the value is stored
    // keeps a second editingFinished, such as Enter followed by leaving the field, from storing it
    // again.
    edit->setModified(false);
    Feditor->SetSelectedCoordinate(which, ParseDecimal(edit->text()));
}

void TObjectPropertyPanel::rgLinkTypeClick(int index)
{
    // Runs before the test of Ffilling, because the visible row must follow the link type even
    // when the type is set by code.
    UpdateLinkRows();
    if (Ffilling || index < 0)
        return;
    Change(int(TObjectField::LinkType),
           As<TLinkEmbeddedInfo>([index](TLinkEmbeddedInfo &link) { link.setLinkType(TEmbeddedLinkType(index)); }),
           int(TObjectLook::None));
}

void TObjectPropertyPanel::edtUrlKeyUp()
{
    const QString text = edtUrl->text();
    // Stores the address with each edit, as typed. Look None, since the target of a link is not
    // drawn.
    Change(int(TObjectField::LinkDest),
           As<TLinkEmbeddedInfo>([text](TLinkEmbeddedInfo &link) { link.setLinkDest(text); }), int(TObjectLook::None));
}

void TObjectPropertyPanel::edtPageIndexKeyUp()
{
    bool ok = false;
    const qint64 n = edtPageIndex->text().toLongLong(&ok);
    // An empty field or a lone minus sign is no number yet, and the old target stays until one is
    // complete. Page 3 is then stored as "2", the reverse of PageNumberText.
    if (!ok)
        return;
    const QString stored = QString::number(n - 1);
    Change(int(TObjectField::LinkDest),
           As<TLinkEmbeddedInfo>([stored](TLinkEmbeddedInfo &link) { link.setLinkDest(stored); }),
           int(TObjectLook::None));
}

void TObjectPropertyPanel::mmoTextChange()
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    const QString value = mmoText->toPlainText();
    // The comparison stops a text that is already in the object from being applied a second time.
    if (Ffilling || !text || text->text() == value)
        return;
    Change(int(TObjectField::Text), As<TTextEmbeddedInfo>([value](TTextEmbeddedInfo &t) { t.setText(value); }),
           int(TObjectLook::Picture));
}

void TObjectPropertyPanel::cbbFontNameChange(int index)
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    // Picking the entry that is already set is no change; -1 means no entry and is never stored.
    if (Ffilling || !text || index < 0 || text->fontType() == index)
        return;
    Change(int(TObjectField::FontType), As<TTextEmbeddedInfo>([index](TTextEmbeddedInfo &t) { t.setFontType(index); }),
           int(TObjectLook::Picture));
}

void TObjectPropertyPanel::cbbFontSizeChange(const QString &value)
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    bool ok = false;
    const int size = value.trimmed().toInt(&ok);
    // An empty or partly typed text that is no integer leaves the size alone. While "12" is typed,
    // 1 is applied first and then 12.
    if (Ffilling || !text || !ok || size == text->fontSize())
        return;
    Change(int(TObjectField::FontSize), As<TTextEmbeddedInfo>([size](TTextEmbeddedInfo &t) { t.setFontSize(size); }),
           int(TObjectLook::Picture));
}

void TObjectPropertyPanel::shpFontColorMouseUp()
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    if (!text)
        return;
    const qint32 color = PickColor(window(), text->fontColor());
    // A cancelled dialog (or the same colour) is no change and no undo step.
    if (color == text->fontColor())
        return;
    shpFontColor->setColorValue(color);
    Change(int(TObjectField::FontColor),
           As<TTextEmbeddedInfo>([color](TTextEmbeddedInfo &t) { t.setFontColor(color); }), int(TObjectLook::Picture));
}

void TObjectPropertyPanel::chkTextStyleClick(QCheckBox *box)
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    if (Ffilling || !text)
        return;
    const bool on = box->isChecked();
    // The box is compared by pointer to find the style it stands for. If the object already has
    // that state, no branch runs and Change is not called.
    if (box == chkBold && text->Bold() != on)
        Change(int(TObjectField::Bold), As<TTextEmbeddedInfo>([on](TTextEmbeddedInfo &t) { t.setBold(on); }),
               int(TObjectLook::Picture));
    else if (box == chkItalic && text->Italic() != on)
        Change(int(TObjectField::Italic), As<TTextEmbeddedInfo>([on](TTextEmbeddedInfo &t) { t.setItalic(on); }),
               int(TObjectLook::Picture));
    else if (box == chkUnderline && text->Underline() != on)
        Change(int(TObjectField::Underline), As<TTextEmbeddedInfo>([on](TTextEmbeddedInfo &t) { t.setUnderline(on); }),
               int(TObjectLook::Picture));
}

void TObjectPropertyPanel::chkFillBackgroundClick()
{
    // Called ahead of the tests, so the dependent controls follow the box even if the object needs
    // no change.
    UpdateFillControls();
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    const bool on = chkFillBackground->isChecked();
    if (Ffilling || !text || text->fillBackground() == on)
        return;
    Change(int(TObjectField::FillBackground),
           As<TTextEmbeddedInfo>([on](TTextEmbeddedInfo &t) { t.setFillBackground(on); }), int(TObjectLook::Picture));
}

void TObjectPropertyPanel::shpBkColorMouseUp()
{
    auto *text = dynamic_cast<TTextEmbeddedInfo *>(Selected());
    if (!text)
        return;
    // Compared with the object's value afterwards, because PickColor returns that same value when
    // the dialog is cancelled.
    const qint32 color = PickColor(window(), text->backgroundColor());
    if (color == text->backgroundColor())
        return;
    shpBkColor->setColorValue(color);
    // Without the fill the colour does not show: the picture stays as it is.
    Change(int(TObjectField::BackgroundColor),
           As<TTextEmbeddedInfo>([color](TTextEmbeddedInfo &t) { t.setBackgroundColor(color); }),
           int(text->fillBackground() ? TObjectLook::Picture : TObjectLook::None));
}

void TObjectPropertyPanel::edtTransparencyKeyUp(QLineEdit *edit, TUpDown *upDown)
{
    if (Ffilling || !Selected())
        return;
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // A value beyond the range shows the limit; a text that is no integer counts as 0 but
    // stays as typed.
    upDown->setPosition(ok ? value : 0, ok);
    // Typing takes the same path as the arrows from here on. Typing 250 stores 100 and the edit
    // shows 100; an emptied edit stores 0 and stays empty, so the user can go on typing.
    udTransparencyClick(upDown->position());
}

void TObjectPropertyPanel::udTransparencyClick(int position)
{
    TEmbeddedInfo *info = Selected();
    // The arrows report a click at the limit too; an equal value is dropped here.
    if (Ffilling || !info || info->transparency() == position)
        return;
    // Opacity is set through the base class, so the function needs no As and serves text, image
    // and gif objects alike.
    Change(
        int(TObjectField::Transparency), [position](TEmbeddedInfo &i) { i.setTransparency(position); },
        int(TObjectLook::Alpha));
}

void TObjectPropertyPanel::edtImagePathChange()
{
    auto *image = dynamic_cast<TImageEmbeddedInfo *>(Selected());
    const QString path = edtImagePath->text();
    // Passes on only what differs from the object, so refilling the field or setting the same path
    // again causes no work.
    if (Ffilling || !image || image->resourceFile() == path)
        return;
    Change(int(TObjectField::ImagePath),
           As<TImageEmbeddedInfo>([path](TImageEmbeddedInfo &i) { i.setResourceFile(path); }),
           int(TObjectLook::Picture));
}

void TObjectPropertyPanel::chkClickEventClick()
{
    UpdateClickRows();
    if (Ffilling || !dynamic_cast<TImageEmbeddedInfo *>(Selected()))
        return;
    const bool on = chkClickEvent->isChecked();
    // Anything but "Go to page" counts as a web link, so ticking the box gives a valid click type
    // even if no item is chosen.
    const int index = rgClickEvent->itemIndex() == kClickPage ? kClickPage : kClickWeb;
    Change(int(TObjectField::ClickType), As<TImageEmbeddedInfo>([on, index](TImageEmbeddedInfo &i) {
               i.setClickType(on ? quint8(index) : kClickNone);
           }),
           int(TObjectLook::None));
    // Asked for again after the change, and the fields are filled from what the object now holds.
    // The flag marks this as filling.
    auto *image = static_cast<TImageEmbeddedInfo *>(Selected());
    Ffilling = true;
    if (on) {
        edtImagePageAddress->setText(index == kClickWeb ? image->clickDesc() : QString());
        edtImagePageIndex->setText(index == kClickPage ? PageNumberText(image->clickDesc()) : QString());
    } else {
        edtImagePageAddress->clear();
    }
    Ffilling = false;
}

void TObjectPropertyPanel::rgClickEventClick(int index)
{
    UpdateClickRows();
    // While the event is off, a choice in the group only switches the visible fields. It is stored
    // later, when chkClickEventClick reads the group as the box is ticked.
    if (Ffilling || index < 0 || !chkClickEvent->isChecked())
        return;
    Change(int(TObjectField::ClickType),
           As<TImageEmbeddedInfo>([index](TImageEmbeddedInfo &i) { i.setClickType(quint8(index)); }),
           int(TObjectLook::None));
}

void TObjectPropertyPanel::edtImagePageAddressKeyUp()
{
    // Stored in the same click target as the page index, so the click type decides how the text is
    // read.
    const QString text = edtImagePageAddress->text();
    Change(int(TObjectField::ClickDesc),
           As<TImageEmbeddedInfo>([text](TImageEmbeddedInfo &i) { i.setClickDesc(text); }), int(TObjectLook::None));
}

void TObjectPropertyPanel::edtImagePageIndexKeyUp()
{
    bool ok = false;
    const qint64 n = edtImagePageIndex->text().toLongLong(&ok);
    // An unfinished number keeps the stored target. Page 1 is stored as "0", counted from zero as
    // link targets are.
    if (!ok)
        return;
    const QString stored = QString::number(n - 1);
    Change(int(TObjectField::ClickDesc),
           As<TImageEmbeddedInfo>([stored](TImageEmbeddedInfo &i) { i.setClickDesc(stored); }), int(TObjectLook::None));
}

void TObjectPropertyPanel::chkAudioFromNetClick()
{
    const bool web = chkAudioFromNet->isChecked();
    btnSelAudioFile->setVisible(!web);
    if (Ffilling)
        return;
    // No check of the selected kind is needed here: As skips an object that is not audio. The path
    // itself is not touched by this switch.
    Change(int(TObjectField::AudioFromNet),
           As<TAudioEmbeddedInfo>([web](TAudioEmbeddedInfo &a) { a.setResourceType(web ? ert_FromWeb : ert_FromFile); }),
           int(TObjectLook::None));
}

void TObjectPropertyPanel::edtAudioPathChange()
{
    auto *audio = dynamic_cast<TAudioEmbeddedInfo *>(Selected());
    const QString path = edtAudioPath->text();
    // The field is used for a file path and a web address alike; the resource type tells which of
    // them it is.
    if (Ffilling || !audio || audio->resourceFile() == path)
        return;
    Change(int(TObjectField::AudioPath),
           As<TAudioEmbeddedInfo>([path](TAudioEmbeddedInfo &a) { a.setResourceFile(path); }), int(TObjectLook::None));
}

void TObjectPropertyPanel::edtPreviewImageChange()
{
    auto *video = dynamic_cast<TVideoEmbeddedInfo *>(Selected());
    const QString path = edtPreviewImage->text();
    // The setter does more than keep a text, so an unchanged path must not reach it.
    if (Ffilling || !video || video->previewImage() == path)
        return;
    // The setter composes the preview with the play button; the view then shows it.
    Change(int(TObjectField::PreviewImage),
           As<TVideoEmbeddedInfo>([path](TVideoEmbeddedInfo &v) { v.setPreviewImage(path); }),
           int(TObjectLook::Picture));
}

void TObjectPropertyPanel::chkVideoFromNetClick()
{
    // Shows the example address or the file button at once, also when code is filling the panel.
    UpdateVideoWebRows();
    if (Ffilling)
        return;
    const bool web = chkVideoFromNet->isChecked();
    Change(int(TObjectField::VideoFromNet),
           As<TVideoEmbeddedInfo>([web](TVideoEmbeddedInfo &v) { v.setResourceType(web ? ert_FromWeb : ert_FromFile); }),
           int(TObjectLook::None));
}

void TObjectPropertyPanel::edtVideoPathChange()
{
    auto *video = dynamic_cast<TVideoEmbeddedInfo *>(Selected());
    const QString path = edtVideoPath->text();
    // A video is represented on the page by its preview image, so a new video path asks for no
    // redraw.
    if (Ffilling || !video || video->resourceFile() == path)
        return;
    Change(int(TObjectField::VideoPath),
           As<TVideoEmbeddedInfo>([path](TVideoEmbeddedInfo &v) { v.setResourceFile(path); }), int(TObjectLook::None));
}

void TObjectPropertyPanel::edtGifPathChange()
{
    auto *gif = dynamic_cast<TGifEmbeddedInfo *>(Selected());
    const QString path = edtGifPath->text();
    if (Ffilling || !gif || gif->resourceFile() == path)
        return;
    // Splitting a long GIF takes a while: say so before the work starts.
    lblExtracting->show();
    // repaint draws at once. An ordinary update would wait for the event loop, which does not run
    // until Change has finished, and the label would never be seen.
    lblExtracting->repaint();
    Change(int(TObjectField::GifPath), As<TGifEmbeddedInfo>([path](TGifEmbeddedInfo &g) { g.setResourceFile(path); }),
           int(TObjectLook::Picture));
    // Reached even if the file cannot be used, provided the failure is a QbError, because Change
    // catches that.
    lblExtracting->hide();
}

void TObjectPropertyPanel::udGifIntervalClick(int position)
{
    auto *gif = dynamic_cast<TGifEmbeddedInfo *>(Selected());
    // At 10 or 1000 the arrows may report the value the object already has; this ends such a
    // click.
    if (Ffilling || !gif || gif->interval() == position)
        return;
    Change(int(TObjectField::GifInterval),
           As<TGifEmbeddedInfo>([position](TGifEmbeddedInfo &g) { g.setInterval(position); }), int(TObjectLook::None));
}

// ---------------------------------------------------------------------------------------------
// File pickers

QString TObjectPropertyPanel::PickFile(QString &rememberedFile, TFileKind kind)
{
    // The remembered setting holds a whole file name, from which the dialog gets just the folder.
    // For "/home/pics/a.png" it starts in "/home/pics". With nothing remembered no folder is
    // suggested. A cancelled dialog returns an empty text and leaves the setting as it was, and a
    // chosen file is written straight into it through the reference.
    const QString start = rememberedFile.isEmpty() ? QString() : QFileInfo(rememberedFile).absolutePath();
    const QString file = AskFileName(window(), QFileDialog::AcceptOpen, kind, start);
    if (!file.isEmpty())
        rememberedFile = file;
    return file;
}

namespace {

// The remembered folders live in the settings object; without one (a bare test) in this run.
QString &Remembered(QString TUser::*setting)
{
    // Static, because a reference to one of its members is returned and must stay valid after the
    // call.
    static TUser fallback{QString()};
    return UserSettings ? (*UserSettings).*setting : fallback.*setting;
}

} // namespace

void TObjectPropertyPanel::btnSelImagePathClick()
{
    // Setting the edit below is enough: its textChanged signal runs edtImagePathChange, which
    // alters the object. Picking the path already shown emits nothing.
    const QString file = PickFile(Remembered(&TUser::embeddedImagePath), TFileKind::Picture);
    if (!file.isEmpty())
        edtImagePath->setText(file);
}

void TObjectPropertyPanel::btnSelAudioFileClick()
{
    // Each kind of file has its own remembered setting, so choosing a sound does not move the
    // folder for pictures.
    const QString file = PickFile(Remembered(&TUser::embeddedAudioPath), TFileKind::Audio);
    if (!file.isEmpty())
        edtAudioPath->setText(file);
}

void TObjectPropertyPanel::btnSelVideoFileClick()
{
    const QString file = PickFile(Remembered(&TUser::embeddedVideoPath), TFileKind::Video);
    if (!file.isEmpty())
        edtVideoPath->setText(file);
}

void TObjectPropertyPanel::btnPreviewImageClick()
{
    // Uses the picture filter like an image object, but remembers its folder separately.
    const QString file = PickFile(Remembered(&TUser::embeddedPreviewImage), TFileKind::Picture);
    if (!file.isEmpty())
        edtPreviewImage->setText(file);
}

void TObjectPropertyPanel::btnSelGifPathClick()
{
    // Goes on through edtGifPathChange, so a picked file shows the waiting label just as a typed
    // path does.
    const QString file = PickFile(Remembered(&TUser::embeddedGifPath), TFileKind::Gif);
    if (!file.isEmpty())
        edtGifPath->setText(file);
}
