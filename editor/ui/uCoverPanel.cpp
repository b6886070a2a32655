/*
 * Builds a settings form beside a phone-like preview and keeps both in step with the TUser
 * settings. ShowCoverSettings fills the fields from the settings with Ffilling set; after that,
 * each handler of a user edit writes its value to the settings and calls Changed, which emits the
 * signal. The preview listens to wider signals than the settings do, so it also follows values
 * loaded by code. Custom properties are kept in the FcustomList model instead, and its signals
 * refresh their preview and buttons. Tabs and preview pages are addressed by index, so the order
 * in which they are added matters.
 */
#include "uCoverPanel.h"

#include "uCoverConfig.h"
#include "uCustomList.h"
#include "uExtendDialogs.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uRadioGroup.h"
#include "uUserConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <QWebEngineView>

#include "uWebEngine.h"

namespace {

// Width of each preview button; the shown buttons stand side by side from the left.
constexpr int kPreviewButtonWidth = 40;

// Menu rows whose preview captions fall back to their English text when the user's is empty.
// Row 7 (Contact) is not among them: its button shows the user's text even when empty.
constexpr int kContactRow = 7;

// The pointer is read again on each call, so a handler writes to the object that is current at
// that moment. UserSettings must be set before the panel is filled or used.
TUser &Settings()
{
    return *UserSettings;
}

// Addresses in these fields may come from a project file or a package: they are opened as web
// or mail addresses only, never as files or programs of this computer.
void OpenWebAddress(QWidget *parent, const QString &text)
{
    // fromUserInput gives a bare host name an http scheme, so such text still opens. A local path
    // turns into a file: address, which the scheme test below drops without a message.
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    if (url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
        ShellOpenOrShow(parent, url.toString());
}

// Handed around as plain int. piContact and piEnvelope draw the same picture; the contact page
// merely asks for it larger and in another colour.
enum TPreviewIcon {
    piHome,
    piAuthor,
    piBlog,
    piContact,
    piEnvelope
};

// The white pictures of the preview's button bar and the contact page.
QPixmap PreviewIcon(int kind, int size = 20, const QColor &color = Qt::white)
{
    // All coordinates are fractions of the size, so one drawing serves every size. The pen grows
    // along: 20 pixels give a line of about 1.7, 96 pixels a line of 8. A kind without a case
    // leaves the pixmap fully transparent.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, size / 12.0));
    p.setBrush(Qt::NoBrush);
    const double s = size;
    switch (kind) {
    case piHome: {
        QPainterPath roof;
        roof.moveTo(s * 0.1, s * 0.5);
        roof.lineTo(s * 0.5, s * 0.12);
        roof.lineTo(s * 0.9, s * 0.5);
        p.drawPath(roof);
        p.drawRect(QRectF(s * 0.22, s * 0.45, s * 0.56, s * 0.45));
        break;
    }
    case piAuthor:
        p.drawEllipse(QRectF(s * 0.33, s * 0.1, s * 0.34, s * 0.34));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle. It starts
        // at the right and runs counter-clockwise, which gives the upper half: the shoulders under
        // the head.
        p.drawArc(QRectF(s * 0.15, s * 0.5, s * 0.7, s * 0.7), 0, 180 * 16);
        break;
    case piBlog:
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        p.drawEllipse(QRectF(s * 0.32, s * 0.1, s * 0.36, s * 0.8));
        p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.9, s * 0.5));
        break;
    case piContact:
    case piEnvelope:
        p.drawRect(QRectF(s * 0.1, s * 0.25, s * 0.8, s * 0.5));
        p.drawPolyline(QPolygonF({QPointF(s * 0.1, s * 0.25), QPointF(s * 0.5, s * 0.55), QPointF(s * 0.9, s * 0.25)}));
        break;
    }
    return pixmap;
}

QLabel *LinkLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: #1a56c4; text-decoration: underline;"));
    // QLabel would otherwise guess the format and render markup found in the text. Plain text
    // shows the characters just as they were entered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *TitleLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: #333;"));
    return label;
}

// A report list of two columns: whole rows selected, read-only in place, selection kept
// visible when the list loses the focus, grid lines.
void StyleKeyValueList(QAbstractItemView *list)
{
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Copies the highlight colours of the active state to the inactive one, so the selected row
    // looks the same while the user types in a field next to the list.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(palette);
    if (auto *table = qobject_cast<QTableView *>(list)) {
        table->verticalHeader()->hide();
        // The row height follows the font: a font 14 pixels high gives rows of 20.
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->horizontalHeader()->setHighlightSections(false);
        // The columns get their widths from KeyValueListResize. A stretching mode would override
        // them.
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        table->setShowGrid(true);
        table->setWordWrap(false);
    }
}

QLineEdit *NamedEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The texts under the address fields.
constexpr int kMsgNotAnEmailAddress = 363;
constexpr int kMsgNotAWebAddress = 364;

// A line under an address field that says when the app's link will not work with the text; the
// text itself is kept as typed.
QLabel *AddressHint(QWidget *parent, const char *name, QLineEdit *edit, bool (*valid)(const QString &), int messageNo)
{
    // The hint is also the context of the connection, so the lambda is disconnected when the label
    // is destroyed. It reacts to textChanged, which means that an address loaded from the settings
    // is judged like a typed one.
    auto *hint = new QLabel(parent);
    hint->setObjectName(QString::fromLatin1(name));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #b00020;"));
    hint->hide();
    QObject::connect(edit, &QLineEdit::textChanged, hint, [hint, valid, messageNo](const QString &text) {
        hint->setText(Msg(messageNo));
        // An empty or blank field means that no address is wanted, so it gets no complaint.
        hint->setHidden(text.trimmed().isEmpty() || valid(text));
    });
    return hint;
}

// A value field whose text is selected when it gets the focus, so that typing replaces the
// text put there by the row chosen instead of adding to it.
class TSelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The edit is the context of the timer, so the call is dropped if the edit is destroyed
        // first. The event itself is passed on, and the field takes the focus as usual.
        if (event->type() == QEvent::FocusIn)
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                // After the click that gave the focus has placed the cursor.
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The list model is used but not owned: it gets no parent here, and a view does not take over its
// model. It has to exist before the panel is built, because the author tab shows it and Connect
// listens to it.
TCoverPanel::TCoverPanel(TCustomList *customList, QWidget *parent) : QWidget(parent), FcustomList(customList)
{
    setObjectName(QStringLiteral("tsCover"));
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    chkAddCover = new QCheckBox(QStringLiteral("Add cover to magazine"), this);
    chkAddCover->setObjectName(QStringLiteral("chkAddCover"));
    left->addWidget(chkAddCover);
    left->addWidget(CreatePhone(), 1);
    btnPreviewApp = new QToolButton(this);
    btnPreviewApp->setObjectName(QStringLiteral("btnPreviewApp"));
    btnPreviewApp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Stays hidden until setPreviewAppAction supplies an action, so no button without a function
    // is shown.
    btnPreviewApp->hide();
    left->addWidget(btnPreviewApp, 0, Qt::AlignHCenter);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *switches = new QHBoxLayout;
    chkShowAuthor = new QCheckBox(QStringLiteral("Author"), this);
    chkShowAuthor->setObjectName(QStringLiteral("chkShowAuthor"));
    chkShowBlog = new QCheckBox(QStringLiteral("Blog"), this);
    chkShowBlog->setObjectName(QStringLiteral("chkShowBlog"));
    chkShowContact = new QCheckBox(QStringLiteral("Contact"), this);
    chkShowContact->setObjectName(QStringLiteral("chkShowContact"));
    for (QCheckBox *box : {chkShowAuthor, chkShowBlog, chkShowContact})
        switches->addWidget(box);
    switches->addStretch(1);
    btnCloseConfig = new QToolButton(this);
    btnCloseConfig->setObjectName(QStringLiteral("btnCloseConfig"));
    btnCloseConfig->setAutoRaise(true);
    switches->addWidget(btnCloseConfig);
    right->addLayout(switches);

    pgcSetting = new QTabWidget(this);
    pgcSetting->setObjectName(QStringLiteral("pgcSetting"));
    // The order of these calls fixes the tab indices. The tab constants used throughout and the
    // table in pgcSettingChange depend on it, so a new tab has to be entered there as well.
    pgcSetting->addTab(CreateBasicTab(), QStringLiteral("Basic"));
    pgcSetting->addTab(CreateInternationalTab(), QStringLiteral("International"));
    pgcSetting->addTab(CreateAuthorTab(), QStringLiteral("Author"));
    pgcSetting->addTab(CreateBlogTab(), QStringLiteral("Blog"));
    pgcSetting->addTab(CreateContactTab(), QStringLiteral("Contact"));
    right->addWidget(pgcSetting, 1);
    layout->addLayout(right, 1);

    // Connect uses the widgets of every tab and therefore comes after all of them. The two calls
    // after it cover rows that were in the model before its signals were connected.
    Connect();
    UpdateCustomButtons();
    ShowCustomPreview();
}

TCoverPanel::~TCoverPanel() = default;

void TCoverPanel::setCloseAction(QAction *closeConfig)
{
    // As the default action it gives the button its text, icon and enabled state, and a click
    // triggers it; no further connection is needed.
    btnCloseConfig->setDefaultAction(closeConfig);
}

void TCoverPanel::setPreviewAppAction(QAction *previewApp)
{
    btnPreviewApp->setDefaultAction(previewApp);
    btnPreviewApp->show();
}

// ---------------------------------------------------------------------------------------------
// Building the panel

QWidget *TCoverPanel::CreatePhone()
{
    auto *phone = new QFrame(this);
    phone->setObjectName(QStringLiteral("pnlPhone"));
    // Less the two side margins of 14, this leaves 272 pixels inside, enough for four preview
    // buttons of 40 each.
    phone->setFixedWidth(300);
    phone->setMinimumHeight(460);
    // The selector names the frame, so the dark background and the round corners are not inherited
    // by the widgets inside it.
    phone->setStyleSheet(QStringLiteral("#pnlPhone { background: #24272c; border-radius: 18px; }"));
    auto *phoneLayout = new QVBoxLayout(phone);
    phoneLayout->setContentsMargins(14, 28, 14, 28);
    phoneLayout->setSpacing(0);

    // The pages are added in the order background, author, blog, contact. The pv constants used
    // with setCurrentIndex rely on that order.
    nbPagePreview = new QStackedWidget(phone);
    nbPagePreview->setObjectName(QStringLiteral("nbPagePreview"));
    nbPagePreview->setStyleSheet(QStringLiteral("#nbPagePreview > QWidget { background: white; }"));

    // 0: the cover picture with the start button over its lower part.
    auto *background = new QWidget(nbPagePreview);
    background->setObjectName(QStringLiteral("Background"));
    auto *bgLayout = new QGridLayout(background);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    ieBackground = new QLabel(background);
    ieBackground->setObjectName(QStringLiteral("ieBackground"));
    ieBackground->setAlignment(Qt::AlignCenter);
    // With these two settings the picture has no say in the label's size. Otherwise a new pixmap
    // could enlarge the label, the resize would scale the picture up again, and the phone would
    // keep growing.
    ieBackground->setMinimumSize(1, 1);
    ieBackground->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ieBackground->setStyleSheet(QStringLiteral("background: #111;"));
    // The filter sees the label's resize events and scales the cover again for each new size.
    ieBackground->installEventFilter(this);
    bgLayout->addWidget(ieBackground, 0, 0);
    lblStart = new QLabel(QStringLiteral("Start"), background);
    lblStart->setObjectName(QStringLiteral("lblStart"));
    lblStart->setTextFormat(Qt::PlainText);
    lblStart->setStyleSheet(QStringLiteral(
        "background: #2a5bc0; color: white; border: 1px solid #4b7be0; border-radius: 4px; padding: 6px 26px;"
        "font-size: 14px;"));
    // It shares grid cell 0,0 with the picture. As the later child of the same parent it is
    // painted on top.
    bgLayout->addWidget(lblStart, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
    bgLayout->setRowMinimumHeight(0, 1);
    lblStart->setContentsMargins(0, 0, 0, 0);
    nbPagePreview->addWidget(background);

    // 1: the author page.
    auto *author = new QWidget(nbPagePreview);
    author->setObjectName(QStringLiteral("Author"));
    auto *authorLayout = new QVBoxLayout(author);
    lblAuthorPreviewTitle = new QLabel(QStringLiteral("Author"), author);
    lblAuthorPreviewTitle->setObjectName(QStringLiteral("lblAuthorPreviewTitle"));
    lblAuthorPreviewTitle->setTextFormat(Qt::PlainText);
    lblAuthorPreviewTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: #222;"));
    authorLayout->addWidget(lblAuthorPreviewTitle);
    lblAuthorPreviewValue = new QLabel(author);
    lblAuthorPreviewValue->setObjectName(QStringLiteral("lblAuthorPreviewValue"));
    lblAuthorPreviewValue->setTextFormat(Qt::PlainText);
    lblAuthorPreviewValue->setWordWrap(true);
    lblAuthorPreviewValue->setStyleSheet(QStringLiteral("color: #222;"));
    authorLayout->addWidget(lblAuthorPreviewValue);
    lblWebsitePreviewTitle = TitleLabel(author, "lblWebsitePreviewTitle", QStringLiteral("Website"));
    authorLayout->addWidget(lblWebsitePreviewTitle);
    lblWebsitePreviewValue = LinkLabel(author, "lblWebsitePreviewValue");
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter; the cursor
    // shows that the text can be clicked.
    lblWebsitePreviewValue->setCursor(Qt::PointingHandCursor);
    lblWebsitePreviewValue->installEventFilter(this);
    authorLayout->addWidget(lblWebsitePreviewValue);
    lblDescPreviewTitle = TitleLabel(author, "lblDescPreviewTitle", QStringLiteral("Description"));
    authorLayout->addWidget(lblDescPreviewTitle);
    mmoDescPreviewValue = new QLabel(author);
    mmoDescPreviewValue->setObjectName(QStringLiteral("mmoDescPreviewValue"));
    mmoDescPreviewValue->setTextFormat(Qt::PlainText);
    mmoDescPreviewValue->setWordWrap(true);
    mmoDescPreviewValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mmoDescPreviewValue->setStyleSheet(QStringLiteral("color: #222;"));
    authorLayout->addWidget(mmoDescPreviewValue);
    // The custom properties stand under the description, as the app lists them.
    lblCustomPreview = new QLabel(author);
    lblCustomPreview->setObjectName(QStringLiteral("lblCustomPreview"));
    lblCustomPreview->setTextFormat(Qt::PlainText);
    lblCustomPreview->setWordWrap(true);
    lblCustomPreview->setStyleSheet(QStringLiteral("color: #222;"));
    authorLayout->addWidget(lblCustomPreview);
    authorLayout->addStretch(1);
    nbPagePreview->addWidget(author);

    // 2: the blog in a browser. The browser starts with the first web address shown, so a panel
    // whose blog is never looked at costs no browser processes.
    auto *blog = new QWidget(nbPagePreview);
    blog->setObjectName(QStringLiteral("Blog"));
    // Kept in a member because LoadBlogPage adds the browser to this layout later, when it is
    // first needed.
    FblogLayout = new QVBoxLayout(blog);
    FblogLayout->setContentsMargins(0, 0, 0, 0);
    // What is not a web address is only shown, with why: the app will not open it either.
    lblBlogAddress = new QLabel(blog);
    lblBlogAddress->setObjectName(QStringLiteral("lblBlogAddress"));
    lblBlogAddress->setTextFormat(Qt::PlainText);
    lblBlogAddress->setWordWrap(true);
    lblBlogAddress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBlogAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblBlogAddress->setMargin(12);
    FblogLayout->addWidget(lblBlogAddress);
    nbPagePreview->addWidget(blog);
    // The browser loads the address once the user stops typing, not at every key.
    tmrBlog = new QTimer(this);
    tmrBlog->setObjectName(QStringLiteral("tmrBlog"));
    tmrBlog->setSingleShot(true);
    tmrBlog->setInterval(600);
    connect(tmrBlog, &QTimer::timeout, this, &TCoverPanel::LoadBlogPage);
    // LoadBlogPage leaves FblogPending set when the address was ready while another page was in
    // front. Turning to the blog page then loads it without waiting for the timer.
    connect(nbPagePreview, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == pvBlog && FblogPending)
            LoadBlogPage();
    });

    // 3: the contact page.
    auto *contact = new QWidget(nbPagePreview);
    contact->setObjectName(QStringLiteral("Contact"));
    auto *contactLayout = new QVBoxLayout(contact);
    contactLayout->addStretch(1);
    auto *envelope = new QLabel(contact);
    envelope->setObjectName(QStringLiteral("imgContact"));
    envelope->setPixmap(PreviewIcon(piEnvelope, 96, QColor(0x2a, 0x5b, 0xc0)));
    envelope->setAlignment(Qt::AlignCenter);
    contactLayout->addWidget(envelope);
    lblContactEmailShow = LinkLabel(contact, "lblContactEmailShow");
    lblContactEmailShow->setAlignment(Qt::AlignCenter);
    contactLayout->addWidget(lblContactEmailShow);
    contactLayout->addStretch(2);
    nbPagePreview->addWidget(contact);
    phoneLayout->addWidget(nbPagePreview, 1);

    // The app's button bar: buttons placed by ArrangePreviewButtons.
    pnlBtnPreview = new QWidget(phone);
    pnlBtnPreview->setObjectName(QStringLiteral("pnlBtnPreview"));
    pnlBtnPreview->setFixedHeight(48);
    pnlBtnPreview->setAttribute(Qt::WA_StyledBackground);
    pnlBtnPreview->setStyleSheet(QStringLiteral("#pnlBtnPreview { background: black; }"));
    pnlCoverButton = CreatePreviewButton("pnlCoverButton", "lblCoverShow", QStringLiteral("Home"), piHome);
    pnlAuthorButton = CreatePreviewButton("pnlAuthorButton", "lblAuthorShow", QStringLiteral("Author"), piAuthor);
    pnlBlogButton = CreatePreviewButton("pnlBlogButton", "lblBlogShow", QStringLiteral("Blog"), piBlog);
    pnlContactButton = CreatePreviewButton("pnlContactButton", "lblContactShow", QStringLiteral("Contact"), piContact);
    phoneLayout->addWidget(pnlBtnPreview);
    return phone;
}

QWidget *TCoverPanel::CreatePreviewButton(const char *name, const char *captionName, const QString &caption, int icon)
{
    // The object name of the caption is more than a label for style sheets: ShowInAppTexts and
    // SetPreviewCaption find the labels they fill by name. A caption renamed here but not in the
    // text rows would silently keep its old text.
    auto *button = new QWidget(pnlBtnPreview);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(0, 0, kPreviewButtonWidth, 48);
    button->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(0, 4, 0, 2);
    layout->setSpacing(1);
    auto *picture = new QLabel(button);
    picture->setPixmap(PreviewIcon(icon));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto *label = new QLabel(caption, button);
    label->setObjectName(QString::fromLatin1(captionName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 9px;"));
    layout->addWidget(label);
    // A click on the button, its picture or its caption.
    for (QWidget *w : {button, static_cast<QWidget *>(picture), static_cast<QWidget *>(label)})
        w->installEventFilter(this);
    return button;
}

QWidget *TCoverPanel::CreateBasicTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsBasic"));
    auto *layout = new QVBoxLayout(tab);

    auto *cover = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Cover:"), tab);
    label->setObjectName(QStringLiteral("lblCoverImage"));
    cover->addWidget(label);
    edtCoverImage = NamedEdit(tab, "edtCoverImage");
    cover->addWidget(edtCoverImage, 1);
    btnSelCoverImage = new QPushButton(QStringLiteral("Browse"), tab);
    btnSelCoverImage->setObjectName(QStringLiteral("btnSelCoverImage"));
    cover->addWidget(btnSelCoverImage);
    layout->addLayout(cover);

    // The item index is stored as textDirection without conversion, so 0 has to stay left to right
    // and 1 right to left.
    rgDirection = new TRadioGroup(QStringLiteral("Text direction"), tab);
    rgDirection->setObjectName(QStringLiteral("rgDirection"));
    rgDirection->setItems({QStringLiteral("Left to right"), QStringLiteral("Right to left")});
    layout->addWidget(rgDirection);

    chkLockOrientation = new QCheckBox(QStringLiteral("Lock orientation"), tab);
    chkLockOrientation->setObjectName(QStringLiteral("chkLockOrientation"));
    layout->addWidget(chkLockOrientation);
    // The two radio buttons are children of this box, which makes them exclude each other. They
    // stand for orientationType 0 (vertical) and 1 (horizontal).
    grpLockOrientation = new QGroupBox(tab);
    grpLockOrientation->setObjectName(QStringLiteral("grpLockOrientation"));
    auto *orientation = new QHBoxLayout(grpLockOrientation);
    rbKeepVertical = new QRadioButton(QStringLiteral("Keep vertical"), grpLockOrientation);
    rbKeepVertical->setObjectName(QStringLiteral("rbKeepVertical"));
    rbKeepHorizontal = new QRadioButton(QStringLiteral("Keep horizontal"), grpLockOrientation);
    rbKeepHorizontal->setObjectName(QStringLiteral("rbKeepHorizontal"));
    orientation->addWidget(rbKeepVertical);
    orientation->addWidget(rbKeepHorizontal);
    orientation->addStretch(1);
    layout->addWidget(grpLockOrientation);

    chkNeedFlipAudio = new QCheckBox(QStringLiteral("Need flip audio"), tab);
    chkNeedFlipAudio->setObjectName(QStringLiteral("chkNeedFlipAudio"));
    layout->addWidget(chkNeedFlipAudio);
    layout->addStretch(1);
    return tab;
}

QWidget *TCoverPanel::CreateInternationalTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsInternational"));
    auto *layout = new QVBoxLayout(tab);
    // One filter object serves both value fields and belongs to the tab.
    auto *selectOnFocus = new TSelectOnFocus(tab);
    // Builds one list with its value field. The last two parameters are references to pointers, so
    // the new widgets end up directly in the members named in the calls below.
    auto addList = [&](const char *labelName, const QString &caption, const char *listName, const char *valueName,
                       QTableWidget *&list, QLineEdit *&value) {
        auto *label = new QLabel(caption, tab);
        label->setObjectName(QString::fromLatin1(labelName));
        layout->addWidget(label);
        list = new QTableWidget(0, 2, tab);
        list->setObjectName(QString::fromLatin1(listName));
        list->setHorizontalHeaderLabels({QStringLiteral("English"), QStringLiteral("Your language")});
        StyleKeyValueList(list);
        // Column widths are computed from the viewport, so it is the viewport's resize that has to
        // be watched, not that of the list around it.
        list->viewport()->installEventFilter(this);
        layout->addWidget(list, 1);
        auto *row = new QHBoxLayout;
        auto *valueLabel = new QLabel(QStringLiteral("Value:"), tab);
        row->addWidget(valueLabel);
        value = NamedEdit(tab, valueName);
        value->installEventFilter(selectOnFocus);
        row->addWidget(value, 1);
        layout->addLayout(row);
    };
    addList("lblInMenus", QStringLiteral("Menus:"), "lvInMenus", "edtMenuValue", lvInMenus, edtMenuValue);
    addList("lblInInformations", QStringLiteral("Messages:"), "lvInInformations", "edtInfoValue", lvInInformations,
            edtInfoValue);
    return tab;
}

QWidget *TCoverPanel::CreateAuthorTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsAuthor"));
    auto *layout = new QVBoxLayout(tab);
    auto *form = new QFormLayout;
    edtAuthor = NamedEdit(tab, "edtAuthor");
    form->addRow(QStringLiteral("Author:"), edtAuthor);
    edtWebsite = NamedEdit(tab, "edtWebsite");
    form->addRow(QStringLiteral("Website:"), edtWebsite);
    // The empty caption keeps the hint in the field column, right below the address it speaks
    // about.
    form->addRow(QString(), AddressHint(tab, "lblWebsiteHint", edtWebsite, IsWebPageAddress, kMsgNotAWebAddress));
    mmoDescription = new QPlainTextEdit(tab);
    mmoDescription->setObjectName(QStringLiteral("mmoDescription"));
    mmoDescription->setMaximumHeight(110);
    form->addRow(QStringLiteral("Description:"), mmoDescription);
    layout->addLayout(form);

    auto *custom = new QHBoxLayout;
    lvCustomKeyValue = new QTableView(tab);
    lvCustomKeyValue->setObjectName(QStringLiteral("lvCustomKeyValue"));
    // Setting the model creates the selection model that Connect attaches to. A model set later
    // would bring a new selection model, and selecting a row would no longer reach
    // lvCustomKeyValueSelectItem.
    lvCustomKeyValue->setModel(FcustomList);
    StyleKeyValueList(lvCustomKeyValue);
    // The columns follow the viewport, which is laid out after its list.
    lvCustomKeyValue->viewport()->installEventFilter(this);
    // The view needs a filter of its own besides the one on its viewport: key events go to the
    // view, and the Delete key is handled there.
    lvCustomKeyValue->installEventFilter(this);
    custom->addWidget(lvCustomKeyValue, 1);
    auto *buttons = new QVBoxLayout;
    // Creates a button below the ones before it, so the order of the calls is the order on screen.
    // The letters after the ampersands differ, and each Alt key therefore belongs to one button.
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, tab);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    btnAddProp = button("btnAddProp", QStringLiteral("&Add"));
    btnPropUp = button("btnPropUp", QStringLiteral("Move &up"));
    btnPropDown = button("btnPropDown", QStringLiteral("Move d&own"));
    btnDelProp = button("btnDelProp", QStringLiteral("De&lete"));
    buttons->addStretch(1);
    custom->addLayout(buttons);
    layout->addLayout(custom, 1);

    auto *fields = new QGridLayout;
    lblCustomKey = new QLabel(QStringLiteral("Key:"), tab);
    lblCustomKey->setObjectName(QStringLiteral("lblCustomKey"));
    edtCustomKey = NamedEdit(tab, "edtCustomKey");
    lblCustomValue = new QLabel(QStringLiteral("Value:"), tab);
    lblCustomValue->setObjectName(QStringLiteral("lblCustomValue"));
    edtCustomValue = NamedEdit(tab, "edtCustomValue");
    fields->addWidget(lblCustomKey, 0, 0);
    fields->addWidget(edtCustomKey, 0, 1);
    fields->addWidget(lblCustomValue, 1, 0);
    fields->addWidget(edtCustomValue, 1, 1);
    layout->addLayout(fields);
    return tab;
}

QWidget *TCoverPanel::CreateBlogTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsBlog"));
    auto *form = new QFormLayout(tab);
    edtBlogUrl = NamedEdit(tab, "edtBlogUrl");
    form->addRow(QStringLiteral("URL:"), edtBlogUrl);
    form->addRow(QString(), AddressHint(tab, "lblBlogUrlHint", edtBlogUrl, IsWebPageAddress, kMsgNotAWebAddress));
    return tab;
}

QWidget *TCoverPanel::CreateContactTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsContact"));
    auto *form = new QFormLayout(tab);
    edtContactEmail = NamedEdit(tab, "edtContactEmail");
    form->addRow(QStringLiteral("E-mail:"), edtContactEmail);
    form->addRow(QString(),
                 AddressHint(tab, "lblContactEmailHint", edtContactEmail, IsEmailAddress, kMsgNotAnEmailAddress));
    return tab;
}

void TCoverPanel::Connect()
{
    connect(pgcSetting, &QTabWidget::currentChanged, this, &TCoverPanel::pgcSettingChange);
    // clicked is emitted for the user's clicks but not for setChecked, so ShowCoverSettings can
    // set the boxes without running these handlers.
    connect(chkShowAuthor, &QCheckBox::clicked, this,
            [this] { chkShowClick(chkShowAuthor, &TUser::showAuthor, tabAuthor); });
    connect(chkShowBlog, &QCheckBox::clicked, this, [this] { chkShowClick(chkShowBlog, &TUser::showBlog, tabBlog); });
    connect(chkShowContact, &QCheckBox::clicked, this,
            [this] { chkShowClick(chkShowContact, &TUser::showContact, tabContact); });
    connect(chkAddCover, &QCheckBox::clicked, this, &TCoverPanel::chkAddCoverClick);

    // Two signals with different reach: textChanged also fires for setText and drives the picture,
    // textEdited fires for typing alone and drives the setting.
    connect(edtCoverImage, &QLineEdit::textChanged, this, &TCoverPanel::edtCoverImageChange);
    connect(edtCoverImage, &QLineEdit::textEdited, this, &TCoverPanel::edtCoverImageKeyUp);
    connect(btnSelCoverImage, &QPushButton::clicked, this, &TCoverPanel::btnSelCoverImageClick);
    // Not limited to clicks as the check boxes are, which is why rgDirectionClick looks at
    // Ffilling itself.
    connect(rgDirection, &TRadioGroup::itemIndexChanged, this, &TCoverPanel::rgDirectionClick);
    connect(chkLockOrientation, &QCheckBox::clicked, this, &TCoverPanel::chkLockOrientationClick);
    connect(rbKeepVertical, &QRadioButton::clicked, this, [this] { rbOrientationClick(0); });
    connect(rbKeepHorizontal, &QRadioButton::clicked, this, [this] { rbOrientationClick(1); });
    connect(chkNeedFlipAudio, &QCheckBox::clicked, this, &TCoverPanel::chkNeedFlipAudioClick);

    // The preview follows every change of a field, the setting only the user's edits.
    connect(edtAuthor, &QLineEdit::textChanged, lblAuthorPreviewValue, &QLabel::setText);
    connect(edtWebsite, &QLineEdit::textChanged, lblWebsitePreviewValue, &QLabel::setText);
    connect(edtContactEmail, &QLineEdit::textChanged, lblContactEmailShow, &QLabel::setText);
    connect(edtBlogUrl, &QLineEdit::textChanged, this, &TCoverPanel::OpenBlogPreview);
    connect(edtAuthor, &QLineEdit::textEdited, this, [this] { edtTextKeyUp(edtAuthor, &TUser::author); });
    connect(edtWebsite, &QLineEdit::textEdited, this, [this] { edtTextKeyUp(edtWebsite, &TUser::website); });
    connect(edtBlogUrl, &QLineEdit::textEdited, this, [this] { edtTextKeyUp(edtBlogUrl, &TUser::blog_url); });
    connect(edtContactEmail, &QLineEdit::textEdited, this,
            [this] { edtTextKeyUp(edtContactEmail, &TUser::contact_email); });
    // QPlainTextEdit has no signal for user edits only. The handler therefore tells loading from
    // typing by Ffilling.
    connect(mmoDescription, &QPlainTextEdit::textChanged, this, &TCoverPanel::mmoDescriptionChange);

    connect(lvInMenus, &QTableWidget::itemSelectionChanged, this,
            [this] { lvInAppTextSelectItem(lvInMenus, edtMenuValue); });
    connect(lvInInformations, &QTableWidget::itemSelectionChanged, this,
            [this] { lvInAppTextSelectItem(lvInInformations, edtInfoValue); });
    // The flag tells the handler which table of texts the row number belongs to; menu texts also
    // update the captions in the preview.
    connect(edtMenuValue, &QLineEdit::textEdited, this, [this] { edtInAppValueKeyUp(lvInMenus, edtMenuValue, true); });
    connect(edtInfoValue, &QLineEdit::textEdited, this,
            [this] { edtInAppValueKeyUp(lvInInformations, edtInfoValue, false); });

    connect(btnAddProp, &QPushButton::clicked, this, &TCoverPanel::btnAddPropClick);
    connect(btnPropUp, &QPushButton::clicked, this, [this] { MoveCustomProperty(-1); });
    connect(btnPropDown, &QPushButton::clicked, this, [this] { MoveCustomProperty(1); });
    connect(btnDelProp, &QPushButton::clicked, this, &TCoverPanel::btnDelPropClick);
    connect(lvCustomKeyValue->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TCoverPanel::lvCustomKeyValueSelectItem);
    // Rows that come and go outside the panel (a project loaded, the file read at start).
    connect(FcustomList, &QAbstractItemModel::modelReset, this, &TCoverPanel::UpdateCustomButtons);
    connect(FcustomList, &QAbstractItemModel::rowsInserted, this, &TCoverPanel::UpdateCustomButtons);
    connect(FcustomList, &QAbstractItemModel::rowsRemoved, this, &TCoverPanel::UpdateCustomButtons);
    connect(FcustomList, &QAbstractItemModel::modelReset, this, &TCoverPanel::ShowCustomPreview);
    connect(FcustomList, &QAbstractItemModel::rowsInserted, this, &TCoverPanel::ShowCustomPreview);
    connect(FcustomList, &QAbstractItemModel::rowsRemoved, this, &TCoverPanel::ShowCustomPreview);
    // A changed cell alters neither the number of rows nor the selection, so only the preview
    // listens to it and the buttons do not.
    connect(FcustomList, &QAbstractItemModel::dataChanged, this, &TCoverPanel::ShowCustomPreview);
    connect(edtCustomKey, &QLineEdit::textEdited, this,
            [this] { edtCustomFieldChange(edtCustomKey, TCustomList::KeyColumn); });
    connect(edtCustomValue, &QLineEdit::textEdited, this,
            [this] { edtCustomFieldChange(edtCustomValue, TCustomList::ValueColumn); });
}

// ---------------------------------------------------------------------------------------------
// Filling from the settings

void TCoverPanel::ShowInAppTexts()
{
    // Row i of each list stands for entry i of its text table. edtInAppValueKeyUp finds the
    // setting to write by that number, so the lists must not be sorted or filtered.
    const TUser &settings = Settings();
    auto fill = [&](QTableWidget *list, const std::vector<TInAppTextRow> &rows) {
        list->clearSelection();
        // Going through zero rows deletes the old items before new ones are made. No row is
        // selected afterwards, and the value fields wait for a new choice.
        list->setRowCount(0);
        list->setRowCount(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            // The row holds a pointer to a member of TUser, so one loop can read a different
            // setting for each entry.
            const QString text = settings.*rows[size_t(i)].setting;
            list->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(rows[size_t(i)].sourceText)));
            list->setItem(i, 1, new QTableWidgetItem(text));
            if (!text.isEmpty())
                for (const QString &name : rows[size_t(i)].previewLabels)
                    if (auto *label = findChild<QLabel *>(name))
                        label->setText(text);
        }
    };
    fill(lvInMenus, InAppMenuTexts());
    fill(lvInInformations, InAppInformationTexts());
}

void TCoverPanel::ShowCoverSettings(bool reloadCustom)
{
    TUser &settings = Settings();
    // From here to the reset below, Changed stays silent, and the handlers of the description and
    // the direction return before writing. Without it, opening a project would already mark it as
    // changed.
    Ffilling = true;
    pgcSetting->setCurrentIndex(tabBasic);
    chkAddCover->setChecked(settings.addCover);
    // The default is written to the settings too, not just shown, so later readers of coverPath
    // find the same path as the field. No change is reported for it.
    if (settings.coverPath.isEmpty())
        settings.coverPath = DefaultCoverPath();
    edtCoverImage->setText(settings.coverPath);
    chkLockOrientation->setChecked(settings.lockOrientation);
    // A checked radio button of an exclusive pair ignores setChecked(false). The call that passes
    // true does the switching and unchecks the other, so the order of the two lines does not
    // matter.
    rbKeepVertical->setChecked(settings.orientationType == 0);
    rbKeepHorizontal->setChecked(settings.orientationType == 1);
    EnableOrientation(settings.lockOrientation);
    chkNeedFlipAudio->setChecked(settings.needAudio);
    ShowInAppTexts();
    edtAuthor->setText(settings.author);
    edtWebsite->setText(settings.website);
    // The setting holds its line breaks as "<br>"; they become real ones for editing, and
    // mmoDescriptionChange turns them back when the user types.
    mmoDescription->setPlainText(BrToMemo(settings.description));
    if (reloadCustom) {
        // When loading the file fails, the error is shown and the filling goes on with the rows
        // the list already had, so the remaining fields still get their values.
        try {
            const TCustomContent content = TCustomManager::LoadFromSingleFile();
            FcustomList->ShowCustomContent(&content);
        } catch (const QbError &error) {
            ShowError(this, error.text());
        }
    }
    edtBlogUrl->setText(settings.blog_url);
    // setText emits nothing when the address is the same as before, so the preview is asked for
    // explicitly. If both calls arrive, the timer merges them into one load.
    OpenBlogPreview(settings.blog_url);
    edtContactEmail->setText(settings.contact_email);
    chkShowAuthor->setChecked(settings.showAuthor);
    chkShowBlog->setChecked(settings.showBlog);
    chkShowContact->setChecked(settings.showContact);
    rgDirection->setItemIndex(settings.textDirection);
    // The lists were just rebuilt without a selection, so a text left in these fields would belong
    // to no row.
    edtMenuValue->clear();
    edtInfoValue->clear();
    Ffilling = false;
    // Reads the show flags from the settings, not from the boxes, and brings tabs and buttons in
    // line with the project just shown.
    ArrangePreviewButtons();
    UpdateCustomButtons();
}

void TCoverPanel::Changed()
{
    // The handlers can call this without asking who caused the change: while the panel is being
    // filled, nothing is emitted.
    if (!Ffilling)
        emit changed();
}

// ---------------------------------------------------------------------------------------------
// Preview

void TCoverPanel::ArrangePreviewButtons()
{
    // Hidden buttons leave no gap. With a width of 40, author stands at 40 and blog at 80, or at
    // 40 when author is hidden. Contact stands at 40 * 3 = 120 with both shown, at 80 with one of
    // them hidden, and at 40 with neither. Home stays at 0 and cannot be hidden.
    const TUser &settings = Settings();
    const int w = pnlCoverButton->width();
    pnlCoverButton->move(0, 0);
    pnlCoverButton->show();
    for (QWidget *button : {pnlAuthorButton, pnlBlogButton, pnlContactButton})
        button->hide();

    // The settings tab and its preview button depend on the same flag, so a visible button always
    // leads to a visible tab.
    pgcSetting->setTabVisible(tabAuthor, settings.showAuthor);
    pnlAuthorButton->setVisible(settings.showAuthor);
    pnlAuthorButton->move(w, 0);

    pgcSetting->setTabVisible(tabBlog, settings.showBlog);
    pnlBlogButton->setVisible(settings.showBlog);
    pnlBlogButton->move(settings.showAuthor ? w * 2 : w, 0);

    pgcSetting->setTabVisible(tabContact, settings.showContact);
    pnlContactButton->setVisible(settings.showContact);
    pnlContactButton->move(w * (3 - (settings.showAuthor ? 0 : 1) - (settings.showBlog ? 0 : 1)), 0);
}

void TCoverPanel::ShowPreviewPage(int tab, int page)
{
    // Changing the tab already turns the preview through pgcSettingChange. If the tab is current,
    // no signal comes, and the second call still brings up the right page.
    pgcSetting->setCurrentIndex(tab);
    nbPagePreview->setCurrentIndex(page);
}

void TCoverPanel::pgcSettingChange(int index)
{
    // Indexed by tab. Basic and International have no page of their own and both show the cover.
    // The range test also catches -1, which QTabWidget reports when no tab is current.
    static const int pageOfTab[] = {pvBackground, pvBackground, pvAuthor, pvBlog, pvContact};
    if (index >= 0 && index < int(std::size(pageOfTab)))
        nbPagePreview->setCurrentIndex(pageOfTab[index]);
}

void TCoverPanel::SetPreviewCaption(int menuRow, const QString &text)
{
    // A row number outside the table is ignored. One text can name several labels; each is
    // searched for among the panel's children, and a name that is not found is skipped.
    const auto &rows = InAppMenuTexts();
    if (menuRow < 0 || menuRow >= int(rows.size()))
        return;
    const TInAppTextRow &row = rows[size_t(menuRow)];
    const QString caption = text.isEmpty() && menuRow != kContactRow ? QString::fromLatin1(row.sourceText) : text;
    for (const QString &name : row.previewLabels)
        if (auto *label = findChild<QLabel *>(name))
            label->setText(caption);
}

void TCoverPanel::OpenBlogPreview(const QString &address)
{
    // Each call restarts the 600 ms of tmrBlog, and only the latest address is remembered. Typing
    // ten characters quickly therefore leads to one load, with the complete text.
    FblogAddress = address;
    tmrBlog->start();
}

void TCoverPanel::LoadBlogPage()
{
    // Runs when the timer fires, or when the blog page comes to the front with a load still
    // pending. It ends in one of three states: the text with a notice, a load put off, or the page
    // in the browser.
    const QString address = FblogAddress.trimmed();
    // Only addresses of web pages reach the browser: a project file or a package may hold any
    // text here, and file: or other schemes would show this computer's files or run handlers.
    if (!IsWebPageAddress(address)) {
        // An earlier valid address may have left a page open. Hiding the browser alone would let
        // that page run on, so it is also replaced by a blank one.
        if (wbBlog) {
            wbBlog->hide();
            wbBlog->setUrl(QUrl(QStringLiteral("about:blank")));
        }
        lblBlogAddress->setText(address.isEmpty() ? QString() : address + QStringLiteral("\n\n") + Msg(kMsgNotAWebAddress));
        lblBlogAddress->show();
        // A load put off for an earlier address is void now; without this, turning to the blog
        // page would come back here for nothing.
        FblogPending = false;
        return;
    }
    // A web page is fetched only when its preview is looked at, not for every project opened.
    FblogPending = nbPagePreview->currentIndex() != pvBlog;
    if (FblogPending)
        return;
    // Created once and used again for later addresses. Its parent is the blog page, reached
    // through the label that already stands there.
    if (!wbBlog) {
        wbBlog = NewWebEngineView(lblBlogAddress->parentWidget());
        wbBlog->setObjectName(QStringLiteral("wbBlog"));
        FblogLayout->addWidget(wbBlog);
    }
    // Label and browser share the page, and one is hidden whenever the other is shown.
    lblBlogAddress->hide();
    lblBlogAddress->clear();
    wbBlog->show();
    // Strict mode takes the address as it stands, without the repairs that QUrl makes in its
    // tolerant mode.
    wbBlog->setUrl(QUrl(address, QUrl::StrictMode));
}

void TCoverPanel::ShowCustomPreview()
{
    // The whole text is rebuilt at each change of the model, so rows added, edited or removed need
    // no separate treatment. An empty list gives an empty label.
    QStringList lines;
    for (int row = 0; row < FcustomList->count(); ++row) {
        const TCustomInfo info = FcustomList->item(row);
        lines << info.key + QStringLiteral(": ") + info.value;
    }
    lblCustomPreview->setText(lines.join(QLatin1Char('\n')));
}

void TCoverPanel::KeyValueListResize(QAbstractItemView *list)
{
    auto *table = qobject_cast<QTableView *>(list);
    if (!table)
        return;
    // Integer division rounds both widths down, so together they never exceed the viewport: 301
    // pixels give 120 and 180, one pixel less than there is. That matters because the horizontal
    // scroll bar is switched off.
    const int width = table->viewport()->width();
    table->setColumnWidth(0, width * 40 / 100);
    table->setColumnWidth(1, width * 60 / 100);
}

bool TCoverPanel::eventFilter(QObject *watched, QEvent *event)
{
    // One filter for every widget watched by the panel, told apart by pointer. Clicks that hit
    // their target and the Delete key end here; resize events go on to the widget, which still has
    // to lay itself out.
    switch (event->type()) {
    case QEvent::Resize:
        for (QAbstractItemView *list :
             {static_cast<QAbstractItemView *>(lvInMenus), static_cast<QAbstractItemView *>(lvInInformations),
              static_cast<QAbstractItemView *>(lvCustomKeyValue)})
            if (watched == list->viewport())
                KeyValueListResize(list);
        // Scaled from the full picture each time, not from the pixmap on the label, so making the
        // window small and large again does not blur it.
        if (watched == ieBackground && !FcoverPicture.isNull())
            ieBackground->setPixmap(
                FcoverPicture.scaled(ieBackground->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        break;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        if (watched == lblWebsitePreviewValue) {
            if (!lblWebsitePreviewValue->text().trimmed().isEmpty())
                OpenWebAddress(lblWebsitePreviewValue, lblWebsitePreviewValue->text());
            // The click counts as handled even when the label is empty and nothing was opened.
            return true;
        }
        auto *w = qobject_cast<QWidget *>(watched);
        // Pairs each button with the settings tab and the preview page it leads to. The filter
        // also sits on the picture and the caption inside a button, which the ancestor test below
        // traces back to it.
        const std::pair<QWidget *, std::pair<int, int>> buttons[] = {
            {pnlCoverButton, {tabBasic, pvBackground}},
            {pnlAuthorButton, {tabAuthor, pvAuthor}},
            {pnlBlogButton, {tabBlog, pvBlog}},
            {pnlContactButton, {tabContact, pvContact}},
        };
        for (const auto &[button, target] : buttons) {
            if (w && (w == button || button->isAncestorOf(w))) {
                ShowPreviewPage(target.first, target.second);
                return true;
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        // Tested against the list itself, so Delete pressed in one of the text fields only edits
        // that text. The question before deleting is asked here as well, since this is the
        // button's own handler.
        if (watched == lvCustomKeyValue && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            btnDelPropClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Basic and show switches

void TCoverPanel::chkShowClick(QCheckBox *box, bool TUser::*setting, int tab)
{
    // The three show boxes share this handler; the pointer to member says which flag is meant and
    // the index which tab goes with it.
    TUser &settings = Settings();
    if (box->isChecked() == settings.*setting)
        return;
    settings.*setting = box->isChecked();
    // Leaves the tab before it is hidden, so the user lands on the basic tab and not on whichever
    // one QTabWidget would choose. This concerns switching off, as a hidden tab is not the current
    // one when it is switched on.
    if (pgcSetting->currentIndex() == tab)
        pgcSetting->setCurrentIndex(tabBasic);
    // Takes its flags from the settings, so the new value has to be stored before this call.
    ArrangePreviewButtons();
    Changed();
}

void TCoverPanel::chkAddCoverClick()
{
    Settings().addCover = chkAddCover->isChecked();
    Changed();
}

void TCoverPanel::edtCoverImageChange()
{
    const QString path = edtCoverImage->text();
    // Anything that is not a decodable picture file gives a null pixmap, and the preview goes
    // blank. The picture is kept at full size because eventFilter scales it again at each resize.
    FcoverPicture = !path.isEmpty() && QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
    if (FcoverPicture.isNull())
        ieBackground->clear();
    else
        ieBackground->setPixmap(
            FcoverPicture.scaled(ieBackground->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TCoverPanel::edtCoverImageKeyUp()
{
    const QString path = edtCoverImage->text();
    // A path typed half-way names no file yet; the last good one stays.
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        return;
    // An emptied field passes the test above and clears the setting. ShowCoverSettings puts the
    // default cover in its place the next time the panel is filled.
    if (Settings().coverPath == path)
        return;
    Settings().coverPath = path;
    Changed();
}

void TCoverPanel::btnSelCoverImageClick()
{
    const QString current = edtCoverImage->text();
    const QString path = AskFileName(this, QFileDialog::AcceptOpen, TFileKind::Picture,
                                     current.isEmpty() ? QString() : QFileInfo(current).absolutePath());
    if (path.isEmpty())
        return;
    // setText updates the preview through textChanged but does not emit textEdited, so the setting
    // is written here and not by edtCoverImageKeyUp.
    edtCoverImage->setText(path);
    Settings().coverPath = path;
    Changed();
}

void TCoverPanel::rgDirectionClick(int index)
{
    // An index below zero means that no item is chosen and has no value to store.
    if (Ffilling || index < 0 || Settings().textDirection == index)
        return;
    Settings().textDirection = index;
    Changed();
}

void TCoverPanel::EnableOrientation(bool on)
{
    // The chosen orientation itself is not touched, so unlocking and locking again brings back the
    // earlier choice.
    grpLockOrientation->setEnabled(on);
    rbKeepVertical->setEnabled(on);
    rbKeepHorizontal->setEnabled(on);
}

void TCoverPanel::chkLockOrientationClick()
{
    TUser &settings = Settings();
    if (chkLockOrientation->isChecked() != settings.lockOrientation) {
        settings.lockOrientation = chkLockOrientation->isChecked();
        Changed();
    }
    // Outside the condition on purpose: the buttons match the setting even when the click changed
    // nothing.
    EnableOrientation(settings.lockOrientation);
}

void TCoverPanel::rbOrientationClick(int type)
{
    // clicked also comes when the button already chosen is clicked again, which is not a change.
    if (Settings().orientationType == type)
        return;
    Settings().orientationType = type;
    Changed();
}

void TCoverPanel::chkNeedFlipAudioClick()
{
    if (chkNeedFlipAudio->isChecked() == Settings().needAudio)
        return;
    Settings().needAudio = chkNeedFlipAudio->isChecked();
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Author, blog and contact

void TCoverPanel::edtTextKeyUp(QLineEdit *edit, QString TUser::*setting)
{
    // Stored exactly as typed, even when the hint below the field objects to it. No test for
    // Ffilling is needed, since textEdited does not fire for texts set by code.
    Settings().*setting = edit->text();
    Changed();
}

void TCoverPanel::mmoDescriptionChange()
{
    const QString text = mmoDescription->toPlainText();
    // Stands before the Ffilling test so that a description loaded from the settings reaches the
    // preview too.
    mmoDescPreviewValue->setText(text);
    if (Ffilling)
        return;
    // The app shows the description as one text with "<br>" for its line breaks.
    Settings().description = MemoToBr(text);
    Changed();
}

// ---------------------------------------------------------------------------------------------
// In-app texts

void TCoverPanel::lvInAppTextSelectItem(QTableWidget *list, QLineEdit *value)
{
    const int row = list->currentRow();
    // A row can remain current after the selection is cleared, so both are tested. Otherwise
    // rebuilding the list could put text of an unselected row into the field.
    if (row < 0 || list->selectedItems().isEmpty() || !list->item(row, 1))
        return;
    const QString text = list->item(row, 1)->text();
    // An entry without a translation offers its English text as a starting point. This only fills
    // the field: setText does not emit textEdited, so the setting stays empty until the user
    // types.
    value->setText(text.isEmpty() ? list->item(row, 0)->text() : text);
}

void TCoverPanel::edtInAppValueKeyUp(QTableWidget *list, QLineEdit *value, bool menus)
{
    const int row = list->currentRow();
    if (row < 0 || list->selectedItems().isEmpty() || !list->item(row, 1))
        return;
    const auto &rows = menus ? InAppMenuTexts() : InAppInformationTexts();
    // The row number is used on the text table, which is a separate list, so it is checked against
    // that table's size too.
    if (row >= int(rows.size()))
        return;
    const QString text = value->text();
    // The cell, the setting and the preview caption each hold their own copy of the text and are
    // updated together. An emptied field stores an empty text, not the English one.
    list->item(row, 1)->setText(text);
    Settings().*rows[size_t(row)].setting = text;
    if (menus)
        SetPreviewCaption(row, text);
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Custom properties

int TCoverPanel::SelectedCustomRow() const
{
    // The list selects whole rows and one at a time, so the first entry is the only one. The
    // callers take -1 as "nothing selected".
    const QModelIndexList rows = lvCustomKeyValue->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TCoverPanel::SelectCustomRow(int row)
{
    // A row out of range clears the selection, which lets DeleteCustomProperty pass -1 once the
    // list has become empty.
    if (row < 0 || row >= FcustomList->count()) {
        lvCustomKeyValue->selectionModel()->clearSelection();
        return;
    }
    // Moves the current cell along with the selection, so the arrow keys continue from the row
    // chosen here.
    lvCustomKeyValue->selectionModel()->setCurrentIndex(FcustomList->index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                                        | QItemSelectionModel::Rows);
}

void TCoverPanel::UpdateCustomButtons()
{
    const int row = SelectedCustomRow();
    const bool selected = row >= 0;
    // Adding depends on the number of rows alone, everything else on the selection. In a list of
    // three, row 0 can only go down, row 2 only up, and row 1 both ways.
    btnAddProp->setEnabled(FcustomList->count() < TCustomList::MaxRows);
    for (QWidget *w : {static_cast<QWidget *>(btnDelProp), static_cast<QWidget *>(lblCustomKey),
                       static_cast<QWidget *>(edtCustomKey), static_cast<QWidget *>(lblCustomValue),
                       static_cast<QWidget *>(edtCustomValue)})
        w->setEnabled(selected);
    btnPropUp->setEnabled(selected && row > 0);
    btnPropDown->setEnabled(selected && row < FcustomList->count() - 1);
}

void TCoverPanel::btnAddPropClick()
{
    if (FcustomList->count() >= TCustomList::MaxRows)
        return;
    const int row = FcustomList->append(TCustomInfo());
    SelectCustomRow(row);
    // Called directly so that the fields show the new, empty property before the key field gets
    // the focus, whether or not selecting the row has triggered it already.
    lvCustomKeyValueSelectItem();
    edtCustomKey->setFocus();
    Changed();
}

void TCoverPanel::SwapListItems(int first, int second)
{
    if (first < 0 || second < 0 || first >= FcustomList->count() || second >= FcustomList->count())
        return;
    // Both entries are copied before the first write; otherwise the second row would get back the
    // values just written to the first.
    const TCustomInfo a = FcustomList->item(first);
    const TCustomInfo b = FcustomList->item(second);
    FcustomList->setData(FcustomList->index(first, TCustomList::KeyColumn), b.key);
    FcustomList->setData(FcustomList->index(first, TCustomList::ValueColumn), b.value);
    FcustomList->setData(FcustomList->index(second, TCustomList::KeyColumn), a.key);
    FcustomList->setData(FcustomList->index(second, TCustomList::ValueColumn), a.value);
}

void TCoverPanel::MoveCustomProperty(int step)
{
    // With nothing selected, row is -1, and a step down gives neighbour 0, which looks valid. That
    // is why row needs its own test.
    const int row = SelectedCustomRow();
    const int neighbour = row + step;
    if (row < 0 || neighbour < 0 || neighbour >= FcustomList->count())
        return;
    SwapListItems(row, neighbour);
    // Only the contents were exchanged, and the selection still marks the old place. Selecting the
    // neighbour keeps it on the moved property, so repeated clicks carry the same one further.
    SelectCustomRow(neighbour);
    Changed();
}

void TCoverPanel::DeleteCustomProperty()
{
    const int row = SelectedCustomRow();
    if (row < 0)
        return;
    if (AskQuestion(this, Msg(131, FcustomList->item(row).key)) == QMessageBox::No)
        return;
    FcustomList->removeRows(row, 1);
    // The next property moves up into the freed row and is selected. Deleting row 2 of three
    // leaves two rows and selects row 1; deleting the only one gives 0 - 1 = -1, which clears the
    // selection.
    SelectCustomRow(row < FcustomList->count() ? row : FcustomList->count() - 1);
    // The selected row may have the same number as before but different contents, so the fields
    // are loaded again explicitly.
    lvCustomKeyValueSelectItem();
    Changed();
}

void TCoverPanel::btnDelPropClick()
{
    DeleteCustomProperty();
    // Also runs when the question was answered with No; the buttons are simply computed again from
    // the same state.
    UpdateCustomButtons();
}

void TCoverPanel::lvCustomKeyValueSelectItem()
{
    const int row = SelectedCustomRow();
    // Empty fields show their placeholders (messages 129 and 130); the placeholder is never
    // taken for the text, so a key that reads like it can still be typed.
    edtCustomKey->setPlaceholderText(Msg(129));
    edtCustomValue->setPlaceholderText(Msg(130));
    const TCustomInfo info = FcustomList->item(row);
    // These calls do not emit textEdited, so showing a property does not write it back through
    // edtCustomFieldChange. Without a selection both fields are emptied.
    edtCustomKey->setText(row >= 0 ? info.key : QString());
    edtCustomValue->setText(row >= 0 ? info.value : QString());
    UpdateCustomButtons();
}

void TCoverPanel::edtCustomFieldChange(QLineEdit *edit, int column)
{
    const int row = SelectedCustomRow();
    if (row < 0)
        return;
    const QModelIndex index = FcustomList->index(row, column);
    // Text equal to the stored value is neither written nor reported as a change.
    if (FcustomList->data(index).toString() == edit->text())
        return;
    // Writing through the model keeps the list and the preview up to date, since both follow its
    // dataChanged signal.
    FcustomList->setData(index, edit->text());
    Changed();
}
