/*
 * Runs the modal wizard that turns a magazine into a signed Android package. FormCreate builds the
 * pages and buttons, and the first show fills them from the global user settings. Edits end in
 * UpdateButtons, which asks the checks for the current page's problems, shows the first one and
 * decides which buttons work. Next dispatches to a step per page; the keystore steps collect the
 * store, key and passwords, and the last step writes the settings before StartBuild copies them
 * into a job. TPublishRun then reports back through signals, and BuildFinished shows the result
 * page, closes a cancelled wizard or leaves it open for another try.
 */
#include "uFrmPublish.h"

#include "uBuildCheck.h"
#include "uCommonEvents.h"
#include "uExtendDialogs.h"
#include "uFormTranslation.h"
#include "uFrmWebPublish.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uPublishRun.h"
#include "uUserConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Stands in when the settings hold no package prefix. FormShow puts it in the field, and it
// reaches the settings only when the last page's Next stores that field.
const QString kDefaultPackagePrefix = QStringLiteral("com.zorvo.magazine");
// The lines of the build panel.
constexpr int kMsgCancelling = 315;
constexpr int kMsgCancelled = 316;
constexpr int kMsgFailed = 317;
// The question before a keystore is made with the settings' default password.
constexpr int kMsgDefaultKeyPassword = 360;
// The wizard builds the APK alone.
constexpr int kBuildSteps = PublishStepCount(true, false);
// Fields in which releasing Enter clicks Next.
const char *const kEnterClicksNext = "qbEnterClicksNext";

// Gives the global settings by reference, so a setter called through it changes what the rest of
// the program sees. With no settings loaded it throws QbError instead of handing out a null
// reference; when that happens in a Next step, btnNextClick shows the text.
TUser &Settings()
{
    if (!UserSettings)
        throw QbError(QStringLiteral("The settings are not loaded."));
    return *UserSettings;
}

// The folder part of a path, separator included; empty when the path names no folder.
QString FolderOf(const QString &path)
{
    // Looks for the forward slash alone, which is how Qt writes paths. "/work/out/a.apk" gives
    // "/work/out/", a path that already ends in a slash comes back whole, and "a.apk" gives an
    // empty string. Callers append a file name directly to the result, so the slash must stay in
    // it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Reads a whole number and turns whatever cannot be read into 0. " 25 " gives 25, while an empty
// text, "2.5" and a number too large for int all give 0.
int IntegerOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// True for an existing regular file. An empty path and a folder both give false, so callers need
// no test of their own before loading a picture.
bool IsFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The New... helpers give each widget an object name besides its text. The parent owns the widget,
// so the pointers kept in the dialog's members are never deleted by hand.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Makes a label that acts as a link. The address is just "#", since the target is decided by the
// slot connected to linkActivated in ConnectEvents. The caption is escaped because the label is
// set to rich text, where a "&" or "<" in it would be read as markup.
QLabel *NewLink(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = NewLabel(name, QString(), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    return label;
}

QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Switches autoDefault off, which a push button inside a QDialog otherwise has on. With it on,
// Enter in a text field could click whichever button comes first, such as a Browse button.
QPushButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QRadioButton *NewRadio(const QString &name, const QString &text, QWidget *parent)
{
    auto *radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    return radio;
}

// The red star beside a field that must be filled in. It is a mark for the eye alone; what is
// required is decided by the checks behind CurrentPageProblems.
QLabel *RedMark(QWidget *parent)
{
    auto *mark = new QLabel(QStringLiteral("*"), parent);
    mark->setStyleSheet(QStringLiteral("color: red"));
    return mark;
}

// The keystore page's illustration: a key, drawn so that the program needs no picture file.
QPixmap KeyPicture()
{
    // The transparent fill must come before the painter starts, because a new QPixmap has
    // undefined contents and the area around the key would otherwise show them.
    QPixmap picture(96, 96);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x10), 2));
    p.setBrush(QColor(0xe8, 0xb8, 0x3d));
    QPainterPath key;
    // The round head spans x 8 to 44 and the shaft x 40 to 88, so they overlap by 4 pixels. The
    // two teeth begin at y 53, exactly where the shaft (43 + 10) ends.
    key.addEllipse(QRectF(8, 30, 36, 36));
    key.addRect(QRectF(40, 43, 48, 10));
    key.addRect(QRectF(70, 53, 7, 12));
    key.addRect(QRectF(80, 53, 7, 9));
    // Merges head, shaft and teeth into one outline, so the pen does not draw their inner edges
    // across the key.
    key = key.simplified();
    // The hole is added after the merge, as a separate ring inside the head. Under the odd-even
    // rule a point within both ellipses lies inside two outlines and stays unpainted, so the
    // background shows through.
    key.addEllipse(QRectF(17, 41, 14, 14));
    key.setFillRule(Qt::OddEvenFill);
    p.drawPath(key);
    return picture;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TfrmPublish::TfrmPublish(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    // Only builds the widgets and their connections. The values from the settings come in
    // FormShow, at the first show.
    FormCreate();
}

// Defaulted here and not in the class, because destroying the unique_ptr members needs the
// complete type of TPublishRun, which this file includes.
TfrmPublish::~TfrmPublish() = default;

// Creates everything before ConnectEvents runs, since the connections use the member pointers that
// the Create... methods fill in. The default icon paths are read after that, so the handlers hold
// pointers to those strings and not copies of them.
void TfrmPublish::FormCreate()
{
    setObjectName(QStringLiteral("frmPublish"));
    setModal(true);

    // The pages must be added in the order of the pg... constants, because SetPage passes such a
    // constant as the stack's index and currentPage returns the index to be compared with them.
    // UpdateButtons also relies on the keystore pages lying next to each other.
    nbPublish = new QStackedWidget(this);
    nbPublish->setObjectName(QStringLiteral("nbPublish"));
    nbPublish->addWidget(CreateSetIconPage());
    nbPublish->addWidget(CreateSelectKeystorePage());
    nbPublish->addWidget(CreateSelectKeyPage());
    nbPublish->addWidget(CreateNewKeyPage());
    nbPublish->addWidget(CreateCreateAndSignPage());
    nbPublish->addWidget(CreateSignResultPage());

    btnBack = NewButton(QStringLiteral("btnBack"), QStringLiteral("&Back"), this);
    btnNext = NewButton(QStringLiteral("btnNext"), QStringLiteral("&Next"), this);
    btnOK = NewButton(QStringLiteral("btnOK"), QStringLiteral("&Finish"), this);
    // Enter clicks the default button if it is enabled, and Finish is enabled on the result page
    // alone. On the pages before it Enter therefore does nothing through this route; eventFilter
    // turns it into Next for the fields marked for that.
    btnOK->setDefault(true);
    btnCancel = NewButton(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), this);
    // Nothing has been checked yet, so these start disabled. Cancel is left out and works from the
    // beginning.
    for (QPushButton *b : {btnBack, btnNext, btnOK})
        b->setEnabled(false);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addSpacing(12);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 12);
    body->addWidget(nbPublish);
    body->addWidget(CreateBuildPanel());
    body->addWidget(line);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateHeader());
    layout->addLayout(body);
    // Ties the window to the layout's size hint: the user cannot resize it, and it grows by itself
    // when the build panel is shown and shrinks when the panel is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ConnectEvents();

    nbPublish->setCurrentIndex(pgSetIcon);
    const TIconInputs defaults = DefaultIcons();
    fDefaultApplication = defaults.application;
    fDefaultLoading = defaults.loading;
    fDefaultThumbnail = defaults.thumbnail;
    imgHeader->setPixmap(QPixmap(fDefaultApplication).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Builds the white strip on top, with the icon, the title, the line for the current problem and
// the help link. The error picture and the red text are changed together by ShowInformation.
QWidget *TfrmPublish::CreateHeader()
{
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setAutoFillBackground(true);
    // Sets both colours, because a white background with the text colour of a dark desktop theme
    // could leave the title unreadable.
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(palette);

    imgHeader = NewLabel(QStringLiteral("imgHeader"), QString(), header);
    imgHeader->setFixedSize(48, 48);
    lblTitle = NewLabel(QStringLiteral("lblTitle"), QStringLiteral("Create the magazine as an Android application"), header);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblTitle->setFont(bold);
    imgError = NewLabel(QStringLiteral("imgError"), QString(), header);
    imgError->setFixedSize(16, 16);
    imgError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    imgError->setVisible(false);
    lblInformation = NewLabel(QStringLiteral("lblInformation"), QString(), header);
    lblInformation->setStyleSheet(QStringLiteral("color: red"));
    lblInformation->setWordWrap(true);
    lblInformation->setFixedWidth(440);
    // Three lines hold the longest message, so the window keeps its size while messages change.
    lblInformation->setMinimumHeight(lblInformation->fontMetrics().lineSpacing() * 3);
    lblInformation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHowToBuild = NewLink(QStringLiteral("lblHowToBuild"), QStringLiteral("How to build?"), header);

    auto *information = new QHBoxLayout;
    information->addWidget(imgError, 0, Qt::AlignTop);
    information->addWidget(lblInformation, 1);
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addLayout(information);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(imgHeader, 0, Qt::AlignTop);
    layout->addSpacing(8);
    layout->addLayout(texts, 1);
    layout->addWidget(lblHowToBuild, 0, Qt::AlignTop | Qt::AlignRight);
    return header;
}

QWidget *TfrmPublish::CreateSetIconPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SetIcon"));
    auto *grid = new QGridLayout(page);

    // Builds one row: caption, path field, Browse, Default, preview and size hint. The widget
    // parameters are references to the dialog's member pointers, so the row's widgets land in the
    // members that ConnectEvents uses later. The preview box has its own size: the application
    // icon is hinted as 96x96 but shown in 48x48.
    auto iconRow = [&](int row, const QString &caption, QLineEdit *&edit, const QString &editName, QPushButton *&browse,
                       const QString &browseName, QPushButton *&reset, const QString &resetName, QLabel *&preview,
                       const QString &previewName, QSize size, const QString &sizeHint) {
        grid->addWidget(new QLabel(caption, page), row, 0);
        edit = NewEdit(editName, page);
        edit->setMinimumWidth(300);
        browse = NewButton(browseName, QStringLiteral("Browse..."), page);
        reset = NewButton(resetName, QStringLiteral("Default"), page);
        preview = NewLabel(previewName, QString(), page);
        preview->setFixedSize(size);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(edit, row, 1);
        grid->addWidget(browse, row, 2);
        grid->addWidget(reset, row, 3);
        grid->addWidget(preview, row, 4, Qt::AlignCenter);
        grid->addWidget(new QLabel(sizeHint, page), row, 5);
    };

    auto *hint = NewLabel(QStringLiteral("lblIconHint"),
                          QStringLiteral("Set the application icon, the loading icon and the thumbnail icon."), page);
    grid->addWidget(hint, 0, 0, 1, 6);
    iconRow(1, QStringLiteral("Application icon:"), edtApplicationIcon, QStringLiteral("edtApplicationIcon"),
            btnApplicationIcon, QStringLiteral("btnApplicationIcon"), btnDelAppIcon, QStringLiteral("btnDelAppIcon"),
            imgMiddleIcon, QStringLiteral("imgMiddleIcon"), QSize(48, 48), QStringLiteral("(96x96)"));
    iconRow(2, QStringLiteral("Loading icon:"), edtLoadingIcon, QStringLiteral("edtLoadingIcon"), btnLoadingIcon,
            QStringLiteral("btnLoadingIcon"), btnDelLoadIcon, QStringLiteral("btnDelLoadIcon"), imgLowIcon,
            QStringLiteral("imgLowIcon"), QSize(32, 32), QStringLiteral("(32x32)"));

    auto *thumbnails = new QGroupBox(QStringLiteral("Thumbnail icons"), page);
    thumbnails->setObjectName(QStringLiteral("grpThumbnail"));
    auto *options = new QVBoxLayout(thumbnails);
    rbCreateThumb = NewRadio(QStringLiteral("rbCreateThumb"), QStringLiteral("Create thumbnail icons"), thumbnails);
    rbDoNotCreateThumb =
        NewRadio(QStringLiteral("rbDoNotCreateThumb"), QStringLiteral("Use the default thumbnail icon"), thumbnails);
    rbDoNotShowThumb =
        NewRadio(QStringLiteral("rbDoNotShowThumb"), QStringLiteral("Do not show thumbnail icons"), thumbnails);
    // The three choices are stored as a number: 0 creates thumbnails, 1 uses the default icon and
    // 2 shows none. IconInputs, NextOnSetIcon and ShowIcons each hold this mapping, and
    // ShowApkSize tests for 0, so they must change together.
    rbCreateThumb->setChecked(true);
    options->addWidget(rbCreateThumb);
    options->addWidget(rbDoNotCreateThumb);
    options->addWidget(rbDoNotShowThumb);
    grid->addWidget(thumbnails, 3, 0, 1, 6);
    iconRow(4, QStringLiteral("Thumbnail icon:"), edtThumbnailIcon, QStringLiteral("edtThumbnailIcon"),
            btnThumbnailIcon, QStringLiteral("btnThumbnailIcon"), btnDelThumbIcon, QStringLiteral("btnDelThumbIcon"),
            imgHighIcon, QStringLiteral("imgHighIcon"), QSize(40, 50), QStringLiteral("(40x50)"));
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget *TfrmPublish::CreateSelectKeystorePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SelectKeystore"));
    // Both radio buttons have the page as their parent, and that is what makes them exclude each
    // other. Putting one of them inside a group box would break the pair.
    rbUseExistsStore = NewRadio(QStringLiteral("rbUseExistsStore"), QStringLiteral("&Use existing keystore"), page);
    rbUseExistsStore->setChecked(true);
    lblLocation = NewLabel(QStringLiteral("lblLocation"), QStringLiteral("Location:"), page);
    edtLocation = NewEdit(QStringLiteral("edtLocation"), page);
    edtLocation->setMinimumWidth(320);
    btnSelLocation = NewButton(QStringLiteral("btnSelLocation"), QStringLiteral("Browse..."), page);
    lblPassword = NewLabel(QStringLiteral("lblPassword"), QStringLiteral("&Password:"), page);
    edtPassword = NewEdit(QStringLiteral("edtPassword"), page);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Makes the "&P" shortcut of the label move to the password field. A label without a buddy
    // cannot pass its shortcut on.
    lblPassword->setBuddy(edtPassword);
    rbCreateNewStore = NewRadio(QStringLiteral("rbCreateNewStore"), QStringLiteral("C&reate new keystore"), page);
    auto *picture = NewLabel(QStringLiteral("imgKeystore"), QString(), page);
    picture->setPixmap(KeyPicture());

    // Created without a parent, since it is nested in the column below, which takes it over. The
    // left margin of 24 indents the fields under the radio button they belong to.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(24, 0, 0, 0);
    grid->addWidget(lblLocation, 0, 0);
    grid->addWidget(edtLocation, 0, 1);
    grid->addWidget(btnSelLocation, 0, 2);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edtPassword, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *choices = new QVBoxLayout;
    choices->addWidget(rbUseExistsStore);
    choices->addLayout(grid);
    choices->addSpacing(16);
    choices->addWidget(rbCreateNewStore);
    choices->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(choices, 1);
    layout->addSpacing(16);
    layout->addWidget(picture, 0, Qt::AlignTop);
    return page;
}

QWidget *TfrmPublish::CreateSelectKeyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SelectKey"));
    // The list is filled by NextOnSelectKeystore with the keys found in the store. It is empty
    // until then.
    cbbSelectKey = new QComboBox(page);
    cbbSelectKey->setObjectName(QStringLiteral("cbbSelectKey"));
    cbbSelectKey->setMinimumWidth(240);
    edtKeyPassword = NewEdit(QStringLiteral("edtKeyPassword"), page);
    edtKeyPassword->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout(page);
    grid->addWidget(NewLabel(QStringLiteral("lblKeyHint"), QStringLiteral("Select a key from the keystore."), page), 0, 0,
                    1, 2);
    grid->addWidget(NewLabel(QStringLiteral("lblSelectKey"), QStringLiteral("Select key:"), page), 1, 0);
    grid->addWidget(cbbSelectKey, 1, 1);
    grid->addWidget(NewLabel(QStringLiteral("lblKeyPassword"), QStringLiteral("Password:"), page), 2, 0);
    grid->addWidget(edtKeyPassword, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// Builds the form for a new keystore. Its fields are copied into the key tool object by
// TextChanged as they change, so a field added here must also be connected in ConnectEvents and
// copied there.
QWidget *TfrmPublish::CreateNewKeyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("NewKey"));
    edtNewLocation = NewEdit(QStringLiteral("edtNewLocation"), page);
    edtNewLocation->setMinimumWidth(320);
    btnSelNewLocation = NewButton(QStringLiteral("btnSelNewLocation"), QStringLiteral("..."), page);
    btnSelNewLocation->setFixedWidth(32);
    edtNewPassword = NewEdit(QStringLiteral("edtNewPassword"), page);
    edtNewPassword->setEchoMode(QLineEdit::Password);
    edtNewConfirm = NewEdit(QStringLiteral("edtNewConfirm"), page);
    edtNewConfirm->setEchoMode(QLineEdit::Password);
    chkShowPswd = new QCheckBox(QStringLiteral("Show password"), page);
    chkShowPswd->setObjectName(QStringLiteral("chkShowPswd"));
    edtVaidity = NewEdit(QStringLiteral("edtVaidity"), page);
    edtVaidity->setText(QStringLiteral("25"));
    edtVaidity->setMaximumWidth(80);
    edtCN = NewEdit(QStringLiteral("edtCN"), page);
    edtOU = NewEdit(QStringLiteral("edtOU"), page);
    edtO = NewEdit(QStringLiteral("edtO"), page);
    edtL = NewEdit(QStringLiteral("edtL"), page);
    edtST = NewEdit(QStringLiteral("edtST"), page);
    edtC = NewEdit(QStringLiteral("edtC"), page);

    auto *grid = new QGridLayout(page);
    int row = 0;
    // Adds one captioned row and moves the shared row counter on. Column 2 holds either the red
    // star or nothing, which is why the location row, with a button in that column, is laid out by
    // hand.
    auto add = [&](const QString &name, const QString &caption, QWidget *field, bool required) {
        QLabel *label = NewLabel(name, caption, page);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (required)
            grid->addWidget(RedMark(page), row, 2);
        ++row;
    };
    grid->addWidget(NewLabel(QStringLiteral("lblNewLocation"), QStringLiteral("Location:"), page), row, 0);
    grid->addWidget(edtNewLocation, row, 1);
    grid->addWidget(btnSelNewLocation, row, 2);
    ++row;
    add(QStringLiteral("lblNewPassword"), QStringLiteral("Password:"), edtNewPassword, true);
    add(QStringLiteral("lblNewConfirm"), QStringLiteral("Confirm:"), edtNewConfirm, true);
    // The check box takes a row of its own in the field column, so the counter is advanced here,
    // as add would have done.
    grid->addWidget(chkShowPswd, row++, 1);
    add(QStringLiteral("lblVaidity"), QStringLiteral("&Validity (years):"), edtVaidity, true);
    add(QStringLiteral("lblCN"), QStringLiteral("F&irst and last name:"), edtCN, false);
    add(QStringLiteral("lblOU"), QStringLiteral("Organizational &unit:"), edtOU, false);
    add(QStringLiteral("lblO"), QStringLiteral("&Organization:"), edtO, false);
    add(QStringLiteral("lblL"), QStringLiteral("City or &locality:"), edtL, false);
    add(QStringLiteral("lblST"), QStringLiteral("&State or province:"), edtST, false);
    add(QStringLiteral("lblC"), QStringLiteral("Coun&try code (XX):"), edtC, false);
    grid->setColumnStretch(1, 1);
    // After the last row the counter names the first unused one. Giving that row the stretch keeps
    // the fields together at the top of the page.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TfrmPublish::CreateCreateAndSignPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("CreateAndSign"));
    edtMagazineName = NewEdit(QStringLiteral("edtMagazineName"), page);
    edtDestPath = NewEdit(QStringLiteral("edtDestPath"), page);
    edtDestPath->setMinimumWidth(340);
    btnBrowse = NewButton(QStringLiteral("btnBrowse"), QStringLiteral("..."), page);
    btnBrowse->setFixedWidth(32);
    edtPackagePrefix = NewEdit(QStringLiteral("edtPackagePrefix"), page);
    edtPackageName = NewEdit(QStringLiteral("edtPackageName"), page);
    edtVersionCode = new QSpinBox(page);
    edtVersionCode->setObjectName(QStringLiteral("edtVersionCode"));
    // A spin box forces a value into its range, so a stored version code of 1500 would appear as
    // 1000 and be saved as 1000 by the next build.
    edtVersionCode->setRange(1, 1000);
    edtVersionCode->setMaximumWidth(100);
    edtVersionName = NewEdit(QStringLiteral("edtVersionName"), page);
    chkEmbedAd = new QCheckBox(QStringLiteral("&Embed ads in the application"), page);
    chkEmbedAd->setObjectName(QStringLiteral("chkEmbedAd"));

    auto *ads = new QGroupBox(page);
    ads->setObjectName(QStringLiteral("grpAds"));
    rbAdmob = NewRadio(QStringLiteral("rbAdmob"), QStringLiteral("AdMob"), ads);
    // The only radio button in its group, so a click cannot switch it off. Whether the application
    // carries ads therefore hangs on the check box above it.
    rbAdmob->setChecked(true);
    lblAdmobPublish = NewLabel(QStringLiteral("lblAdmobPublish"), QStringLiteral("&Publisher ID:"), ads);
    edtAdmobPublish = NewEdit(QStringLiteral("edtAdmobPublish"), ads);
    lblAdmobPublish->setBuddy(edtAdmobPublish);
    cbbAdsPosition = new QComboBox(ads);
    cbbAdsPosition->setObjectName(QStringLiteral("cbbAdsPosition"));
    // The index itself is what the settings store: 0 for top and 1 for bottom. Reordering these
    // entries would change the meaning of positions saved earlier.
    cbbAdsPosition->addItems({QStringLiteral("Top"), QStringLiteral("Bottom")});
    // Each entry shows a text and carries its long side in pixels as item data. PageFit reads the
    // data, never the text, and 0 stands for keeping the originals.
    cbbPageSize = new QComboBox(page);
    cbbPageSize->setObjectName(QStringLiteral("cbbPageSize"));
    // Long sides: a phone, a tablet, a large tablet at the reader's largest zoom, and more.
    for (const auto &[text, side] : {std::pair{"Keep originals", 0}, {"1280 px", 1280}, {"1920 px", 1920},
                                      {"2560 px", kDefaultPageLongSide}, {"3840 px", 3840}})
        cbbPageSize->addItem(QString::fromLatin1(text), side);
    edtJpegQuality = new QSpinBox(page);
    edtJpegQuality->setObjectName(QStringLiteral("edtJpegQuality"));
    // As with the version code, a stored quality outside the range is moved to its nearest end: 5
    // becomes 10.
    edtJpegQuality->setRange(10, 100);
    edtJpegQuality->setMaximumWidth(100);
    auto *fitting = new QHBoxLayout;
    fitting->addWidget(cbbPageSize);
    fitting->addSpacing(12);
    auto *lblJpegQuality = NewLabel(QStringLiteral("lblJpegQuality"), QStringLiteral("&JPEG quality:"), page);
    lblJpegQuality->setBuddy(edtJpegQuality);
    fitting->addWidget(lblJpegQuality);
    fitting->addWidget(edtJpegQuality);
    fitting->addStretch();
    // The row helper below places a widget, not a layout, so the size list and the quality field
    // are wrapped in a plain widget.
    auto *fittingBox = new QWidget(page);
    fittingBox->setLayout(fitting);
    fitting->setContentsMargins(0, 0, 0, 0);
    lblApkSize = NewLabel(QStringLiteral("lblApkSize"), QString(), page);
    lblApkSize->setWordWrap(true);
    // Room for the size and its warning: the window's size is fixed by its layout.
    lblApkSize->setMinimumHeight(lblApkSize->fontMetrics().lineSpacing() * 3);
    lblApkSize->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *adsLayout = new QHBoxLayout(ads);
    adsLayout->addWidget(rbAdmob);
    adsLayout->addSpacing(12);
    adsLayout->addWidget(lblAdmobPublish);
    adsLayout->addWidget(edtAdmobPublish, 1);
    adsLayout->addWidget(cbbAdsPosition);

    // A tip: a picture that shows a small panel with its text while the mouse is over it.
    auto tip = [&](QLabel *&picture, const QString &pictureName, QFrame *&panel, const QString &panelName,
                   const QString &memoName, const QStringList &lines) {
        picture = NewLabel(pictureName, QString(), page);
        picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
        picture->setFixedSize(16, 16);
        // The picture reports nothing by itself when the mouse enters or leaves it. The dialog
        // watches its events in eventFilter, which finds the panel that belongs to the picture.
        picture->installEventFilter(this);
        // The panel is a child of the dialog and is in no layout, so it floats above the page and
        // does not change the fixed window size when it appears.
        panel = new QFrame(this);
        panel->setObjectName(panelName);
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
        palette.setColor(QPalette::WindowText, Qt::black);
        panel->setPalette(palette);
        auto *memo = NewLabel(memoName, lines.join(QLatin1Char('\n')), panel);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->addWidget(memo);
        panel->adjustSize();
        panel->hide();
    };
    tip(imgNameTips, QStringLiteral("imgNameTips"), pnlNameTips, QStringLiteral("pnlNameTips"),
        QStringLiteral("mmoNameTips"),
        {QStringLiteral("The application name"), QStringLiteral("shown by Android.")});
    tip(imgPackageTips, QStringLiteral("imgPackageTips"), pnlPackageTips, QStringLiteral("pnlPackageTips"),
        QStringLiteral("mmoPackageTips"),
        {QStringLiteral("The package prefix and"), QStringLiteral("the package name are the"),
         QStringLiteral("unique ID of the Android"), QStringLiteral("application.")});
    tip(imgPackageNameTips, QStringLiteral("imgPackageNameTips"), pnlPackageNameTips,
        QStringLiteral("pnlPackageNameTips"), QStringLiteral("mmoPackageNameTips"),
        {QStringLiteral("A new magazine gets"), QStringLiteral("a new random package"),
         QStringLiteral("name, which is saved"), QStringLiteral("with the magazine.")});

    auto *grid = new QGridLayout(page);
    int row = 0;
    // Adds one captioned row, with a tip picture or a button in column 2 when one is given, and
    // moves the shared row counter on.
    auto add = [&](const QString &name, const QString &caption, QWidget *field, QWidget *extra) {
        QLabel *label = NewLabel(name, caption, page);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("lblMagazineName"), QStringLiteral("Magazine name:"), edtMagazineName, imgNameTips);
    add(QStringLiteral("lblDestPath"), QStringLiteral("&Destination APK file:"), edtDestPath, btnBrowse);
    add(QStringLiteral("lblPackagePrefix"), QStringLiteral("Package prefix:"), edtPackagePrefix, imgPackageTips);
    add(QStringLiteral("lblPackageName"), QStringLiteral("Package name:"), edtPackageName, imgPackageNameTips);
    add(QStringLiteral("lblVersionCode"), QStringLiteral("Version code:"), edtVersionCode, nullptr);
    add(QStringLiteral("lblVersionName"), QStringLiteral("Version name:"), edtVersionName, nullptr);
    grid->addWidget(chkEmbedAd, row++, 0, 1, 3);
    grid->addWidget(ads, row++, 0, 1, 3);
    add(QStringLiteral("lblPageSize"), QStringLiteral("Page pictures up &to:"), fittingBox, nullptr);
    // The helper made the wrapper the label's buddy, but the wrapper takes no keyboard focus, so
    // the shortcut is pointed at the size list. The counter has already moved on, hence row - 1
    // for the row just added.
    static_cast<QLabel *>(grid->itemAtPosition(row - 1, 0)->widget())->setBuddy(cbbPageSize);
    grid->addWidget(lblApkSize, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return page;
}

// Builds the last page. The success text is empty and the folder link has a provisional caption
// until BuildFinished knows the destination.
QWidget *TfrmPublish::CreateSignResultPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SignResult"));
    lblSuccess = NewLabel(QStringLiteral("lblSuccess"), QString(), page);
    lblSuccess->setWordWrap(true);
    QFont bold = lblSuccess->font();
    bold.setBold(true);
    lblSuccess->setFont(bold);
    lblOpenFolder = NewLink(QStringLiteral("lblOpenFolder"), QStringLiteral("Open folder"), page);
    lblOpenFolder->setWordWrap(true);
    lblPublishWeb = NewLink(QStringLiteral("lblPublishWeb"), QStringLiteral("Publish for the web..."), page);
    lblOpenMarket =
        NewLink(QStringLiteral("lblOpenMarket"), QStringLiteral("How to publish an Android application"), page);
    lblTestSuggest = NewLink(QStringLiteral("lblTestSuggest"),
                             QStringLiteral("How to test an Android application on a real device or an emulator"), page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(lblSuccess);
    layout->addSpacing(8);
    layout->addWidget(lblOpenFolder);
    layout->addWidget(lblPublishWeb);
    layout->addSpacing(16);
    layout->addWidget(lblOpenMarket);
    layout->addWidget(lblTestSuggest);
    layout->addStretch();
    return page;
}

// Builds the progress bar and the log below the pages. They sit outside the page stack, so they
// stay readable while SetInputsEnabled has the stack disabled. The panel is hidden until
// StartBuild and again when the result page opens.
QWidget *TfrmPublish::CreateBuildPanel()
{
    pnlBuild = new QWidget(this);
    pnlBuild->setObjectName(QStringLiteral("pnlBuild"));
    pbBuild = new QProgressBar(pnlBuild);
    pbBuild->setObjectName(QStringLiteral("pbBuild"));
    pbBuild->setRange(0, kBuildSteps);
    pbBuild->setFormat(QStringLiteral("%v/%m"));
    mmoBuildSteps = new QPlainTextEdit(pnlBuild);
    mmoBuildSteps->setObjectName(QStringLiteral("mmoBuildSteps"));
    mmoBuildSteps->setReadOnly(true);
    // Room for six whole lines besides the frame and the document's margins.
    const int margins = 2 * (mmoBuildSteps->frameWidth() + int(mmoBuildSteps->document()->documentMargin())) + 4;
    mmoBuildSteps->setFixedHeight(mmoBuildSteps->fontMetrics().lineSpacing() * 6 + margins);
    auto *layout = new QVBoxLayout(pnlBuild);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(pbBuild);
    layout->addWidget(mmoBuildSteps);
    pnlBuild->hide();
    return pnlBuild;
}

void TfrmPublish::ConnectEvents()
{
    connect(btnNext, &QPushButton::clicked, this, &TfrmPublish::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmPublish::btnBackClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPublish::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPublish::btnCancelClick);

    // The default paths are held by address, because FormCreate fills those strings only after
    // this method has run. Copies taken here would keep whatever the strings held before.
    const std::tuple<QLineEdit *, QLabel *, QPushButton *, QString *> icons[] = {
        {edtLoadingIcon, imgLowIcon, btnDelLoadIcon, &fDefaultLoading},
        {edtApplicationIcon, imgMiddleIcon, btnDelAppIcon, &fDefaultApplication},
        {edtThumbnailIcon, imgHighIcon, btnDelThumbIcon, &fDefaultThumbnail},
    };
    for (const auto &[edit, preview, reset, path] : icons) {
        // Structured bindings cannot be captured portably by a lambda before C++20, so each is
        // copied into a plain variable first. The copies are pointers to widgets and strings that
        // live as long as the dialog.
        QLineEdit *e = edit;
        QLabel *p = preview;
        QPushButton *r = reset;
        const QString *d = path;
        // The order matters for the thumbnail row: ShowIconPreview sets the Default button from
        // the path alone, and UpdateButtons then switches it off again if the thumbnail choice
        // does not use an icon of its own.
        connect(e, &QLineEdit::textChanged, this, [this, e, p, r, d] {
            ShowIconPreview(e, p, r, *d);
            UpdateButtons();
        });
        // Setting the text is enough: if it differs, textChanged refreshes the preview and the
        // buttons.
        connect(r, &QPushButton::clicked, this, [e, d] { e->setText(*d); });
    }
    connect(btnLoadingIcon, &QPushButton::clicked, this, [this] { BrowseIcon(edtLoadingIcon); });
    connect(btnApplicationIcon, &QPushButton::clicked, this, [this] { BrowseIcon(edtApplicationIcon); });
    connect(btnThumbnailIcon, &QPushButton::clicked, this, [this] { BrowseIcon(edtThumbnailIcon); });
    // A change of choice fires toggled twice, once for the button going off and once for the one
    // going on. UpdateButtons reads the state afresh each time, so the second call settles the
    // result.
    for (QRadioButton *option : {rbCreateThumb, rbDoNotCreateThumb, rbDoNotShowThumb})
        connect(option, &QRadioButton::toggled, this, &TfrmPublish::UpdateButtons);

    for (QRadioButton *option : {rbUseExistsStore, rbCreateNewStore})
        connect(option, &QRadioButton::toggled, this, &TfrmPublish::KeyTypeClick);
    connect(btnSelLocation, &QPushButton::clicked, this, &TfrmPublish::btnSelLocationClick);
    connect(btnSelNewLocation, &QPushButton::clicked, this, &TfrmPublish::btnSelNewLocationClick);
    connect(chkShowPswd, &QCheckBox::toggled, this, &TfrmPublish::chkShowPswdClick);
    // TextChanged copies the new-key fields into the key tool object. The two fields of the
    // existing keystore are in this list for its closing call to UpdateButtons, as neither of them
    // is copied.
    for (QLineEdit *edit : {edtLocation, edtPassword, edtNewLocation, edtNewPassword, edtNewConfirm, edtVaidity, edtCN,
                            edtOU, edtO, edtL, edtST, edtC})
        connect(edit, &QLineEdit::textChanged, this, &TfrmPublish::TextChanged);
    connect(cbbSelectKey, &QComboBox::currentTextChanged, this, &TfrmPublish::UpdateButtons);
    connect(edtKeyPassword, &QLineEdit::textChanged, this, &TfrmPublish::UpdateButtons);
    cbbSelectKey->installEventFilter(this);
    InstallKeyFilter(edtVaidity, TKeyFilter::kfUnsigned);
    InstallKeyFilter(edtDestPath, TKeyFilter::kfDirectory);
    // Marks the fields in which Enter means Next and lets the dialog see their key events. Both
    // lines are needed: without the filter the events never reach eventFilter, and without the
    // property it ignores them.
    for (QWidget *field : std::initializer_list<QWidget *>{edtPassword, edtKeyPassword, edtVaidity, edtCN, edtOU, edtO,
                                                           edtL, edtST, edtC, edtDestPath}) {
        field->setProperty(kEnterClicksNext, true);
        field->installEventFilter(this);
    }

    connect(edtMagazineName, &QLineEdit::textChanged, this, &TfrmPublish::edtMagazineNameChange);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmPublish::btnBrowseClick);
    for (QLineEdit *edit : {edtDestPath, edtPackagePrefix, edtPackageName, edtVersionName, edtAdmobPublish})
        connect(edit, &QLineEdit::textChanged, this, &TfrmPublish::UpdateButtons);
    connect(chkEmbedAd, &QCheckBox::toggled, this, &TfrmPublish::UpdateButtons);
    connect(rbAdmob, &QRadioButton::toggled, this, &TfrmPublish::UpdateButtons);
    // The expected size depends on the page size, the quality and the ad choice, so a change in
    // one of the three repeats the estimate. Signals sent while another page is showing are
    // dropped inside ShowApkSize.
    connect(cbbPageSize, &QComboBox::currentIndexChanged, this, &TfrmPublish::ShowApkSize);
    connect(edtJpegQuality, &QSpinBox::valueChanged, this, &TfrmPublish::ShowApkSize);
    connect(chkEmbedAd, &QCheckBox::toggled, this, &TfrmPublish::ShowApkSize);

    connect(lblHowToBuild, &QLabel::linkActivated, this, &TfrmPublish::lblHowToBuildClick);
    connect(lblOpenFolder, &QLabel::linkActivated, this, &TfrmPublish::lblOpenFolderClick);
    connect(lblPublishWeb, &QLabel::linkActivated, this, &TfrmPublish::lblPublishWebClick);
    connect(lblOpenMarket, &QLabel::linkActivated, this, &TfrmPublish::lblOpenMarketClick);
    connect(lblTestSuggest, &QLabel::linkActivated, this, &TfrmPublish::lblTestSuggestClick);
}

// ---------------------------------------------------------------------------------------------
// Showing

int TfrmPublish::currentPage() const
{
    return nbPublish->currentIndex();
}

// True while the worker is at it. A finished run can still exist for a moment before BuildFinished
// drops it, hence the test of both the pointer and its state.
bool TfrmPublish::building() const
{
    return Fbuild && Fbuild->isRunning();
}

// Fills the form at the first show only, so hiding and showing the same dialog again keeps what
// the user has typed.
void TfrmPublish::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FformShown) {
        FformShown = true;
        FormShow();
    }
}

void TfrmPublish::FormShow()
{
    TUser &settings = Settings();
    // Runs before the title is set, so the title with the application name is what stands in the
    // end.
    TranslateForm(this);
    setWindowTitle(Msg(53, settings.ApplicationName));
    ShowIcons();

    edtLocation->setText(settings.keyStorePath);
    edtPassword->setText(settings.keyStorePassword);

    QString destFolder;
    // Only the folder of the last APK is reused; the file name is made anew from the application
    // name. With no earlier APK, the "Applications" folder in the work folder is used and created,
    // so that the proposed destination exists.
    if (!settings.apkPath.isEmpty()) {
        destFolder = FolderOf(settings.apkPath);
    } else {
        destFolder = GetWorkFolder() + QStringLiteral("Applications/");
        QDir().mkpath(destFolder);
    }
    edtPackagePrefix->setText(settings.PackagePrefix.isEmpty() ? kDefaultPackagePrefix : settings.PackagePrefix);
    // Must come before the magazine name is set. Setting the name runs edtMagazineNameChange,
    // which keeps the folder part of this field and replaces the file name; with the field still
    // empty, the folder would be lost. A folder "/work/Applications/" and the name "Spring" give
    // "/work/Applications/Spring.apk" both times.
    edtDestPath->setText(destFolder + StripFileNameChars(settings.ApplicationName) + QStringLiteral(".apk"));

    edtMagazineName->setText(settings.ApplicationName);
    edtPackageName->setText(settings.packageName);
    edtVersionCode->setValue(settings.VersionCode);
    edtVersionName->setText(settings.VersionName);

    // A stored type that is neither of the two leaves the check box as it was created, which is
    // unchecked.
    if (settings.magazineType == TPublish::kBookWithAdMob) {
        chkEmbedAd->setChecked(true);
        rbAdmob->setChecked(true);
    } else if (settings.magazineType == TPublish::kBookWithoutAds) {
        chkEmbedAd->setChecked(false);
    }
    edtAdmobPublish->setText(settings.admobPublishId);
    // Forces a stored position into the list: with two entries, -1 becomes 0 and 5 becomes 1.
    cbbAdsPosition->setCurrentIndex(qBound(0, settings.adPosition, cbbAdsPosition->count() - 1));
    // A long side that none of the choices names (set in the project file) is kept as a choice.
    if (cbbPageSize->findData(settings.pageLongSide) < 0)
        cbbPageSize->addItem(QStringLiteral("%1 px").arg(settings.pageLongSide), settings.pageLongSide);
    // The lookup cannot fail here, because a missing value was added just above: a stored 800 gets
    // an entry "800 px" carrying 800.
    cbbPageSize->setCurrentIndex(cbbPageSize->findData(settings.pageLongSide));
    edtJpegQuality->setValue(settings.pageJpegQuality);

    // With no keystore remembered, the wizard proposes to make one.
    if (edtLocation->text().isEmpty())
        rbCreateNewStore->setChecked(true);
    // Called directly because the toggled signal fires only if the choice really changed. This
    // puts the location and password fields in the right state either way.
    KeyTypeClick();
    UpdateButtons();
}

// Puts the stored icon paths, or the defaults where none is stored, into the fields and selects
// the stored thumbnail choice.
void TfrmPublish::ShowIcons()
{
    const TUser &settings = Settings();
    auto iconOr = [](const QString &setting, const QString &fallback) { return setting.isEmpty() ? fallback : setting; };
    edtLoadingIcon->setText(iconOr(settings.loadingIcon, fDefaultLoading));
    edtApplicationIcon->setText(iconOr(settings.applicationIcon, fDefaultApplication));
    edtThumbnailIcon->setText(iconOr(settings.thumbnailIcon, fDefaultThumbnail));
    switch (settings.createThumbnail) {
    case 1:
        rbDoNotCreateThumb->setChecked(true);
        break;
    case 2:
        rbDoNotShowThumb->setChecked(true);
        break;
    // Takes 0 and also a number the wizard does not know, so one of the three choices is certain
    // to be selected.
    default:
        rbCreateThumb->setChecked(true);
        break;
    }
    // The previews show even when a field kept its text (no change event then).
    ShowIconPreview(edtLoadingIcon, imgLowIcon, btnDelLoadIcon, fDefaultLoading);
    ShowIconPreview(edtApplicationIcon, imgMiddleIcon, btnDelAppIcon, fDefaultApplication);
    ShowIconPreview(edtThumbnailIcon, imgHighIcon, btnDelThumbIcon, fDefaultThumbnail);
}

// Shows the picture scaled to fit its box with its proportions kept: a 96x96 file in the 40x50 box
// is drawn as 40x40. The Default button is off only while the default picture itself is shown.
void TfrmPublish::ShowIconPreview(QLineEdit *edit, QLabel *preview, QPushButton *defaultButton,
                                  const QString &defaultPath)
{
    const QString path = edit->text();
    QPixmap picture;
    if (IsFile(path))
        picture.load(path);
    if (!picture.isNull()) {
        preview->setPixmap(picture.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        defaultButton->setEnabled(path != defaultPath);
    } else {
        // Reached by an empty path, a missing file and a file that is no readable picture alike.
        // The old preview must go, and Default is offered even for the default path.
        preview->clear();
        defaultButton->setEnabled(true);
    }
}

// Switches the page and prepares it, but leaves the Back, Next and Finish buttons alone. The
// caller has to see that UpdateButtons runs afterwards: btnBackClick and BuildFinished call it,
// and for the Next steps the Busy guard does.
void TfrmPublish::SetPage(int page)
{
    // Comes first, because ShowApkSize returns at once unless the page with the size label is the
    // current one.
    nbPublish->setCurrentIndex(page);
    if (page == pgCreateAndSign)
        ShowApkSize();
    if (page == pgSignResult)
        pnlBuild->hide();
    // The first field of the new page takes the keys, so typing and Enter work at once.
    QWidget *current = nbPublish->currentWidget();
    for (QWidget *w = current->nextInFocusChain(); w && w != current && current->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        // Walks the tab order from the page itself and stops on leaving the page, or on coming
        // round to it again. Disabled and hidden widgets are passed over, as are those that Tab
        // does not reach, such as plain labels.
        if (w->isEnabled() && w->isVisibleTo(current) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Checks

TBuildProblems TfrmPublish::CurrentPageProblems() const
{
    // Picks the check that belongs to the visible page and feeds it the fields as they are now,
    // not the stored settings. An empty list means that nothing stands in the way of Next.
    switch (currentPage()) {
    case pgSetIcon:
        return IconProblems(IconInputs());
    case pgSelectKeystore:
        // Choosing to create a new keystore leaves nothing to check on this page; its fields are
        // checked on the page that follows.
        if (rbUseExistsStore->isChecked())
            return KeystoreProblems(edtLocation->text(), edtPassword->text());
        return {};
    case pgSelectKey:
        return KeyProblems(cbbSelectKey->currentText(), edtKeyPassword->text());
    case pgNewKey:
        return NewKeystoreProblems({edtNewLocation->text(), edtNewPassword->text(), edtNewConfirm->text(),
                                    edtVaidity->text(),
                                    {edtCN->text(), edtOU->text(), edtO->text(), edtL->text(), edtST->text(),
                                     edtC->text()}});
    case pgCreateAndSign:
        return IdentityProblems(IdentityInputs());
    default:
        return {};
    }
}

TIconInputs TfrmPublish::IconInputs() const
{
    // Turns the radio buttons into the stored number: 2 for no thumbnails, 1 for the default icon,
    // otherwise 0.
    return {edtLoadingIcon->text(), edtApplicationIcon->text(), edtThumbnailIcon->text(),
            rbDoNotShowThumb->isChecked() ? 2 : rbDoNotCreateThumb->isChecked() ? 1 : 0};
}

TIdentityInputs TfrmPublish::IdentityInputs() const
{
    TIdentityInputs identity;
    identity.destination = edtDestPath->text();
    identity.magazineName = edtMagazineName->text();
    identity.packagePrefix = edtPackagePrefix->text();
    identity.packageName = edtPackageName->text();
    identity.versionCode = edtVersionCode->value();
    identity.versionName = edtVersionName->text();
    // Ads count only with both the check box and the network chosen. NextOnCreateAndSign uses the
    // same condition when it picks the kind of book to build.
    identity.withAds = chkEmbedAd->isChecked() && rbAdmob->isChecked();
    identity.publisherId = edtAdmobPublish->text();
    return identity;
}

// Shows the first problem of the current page, or clears the line when there is none. Further
// problems come up one at a time as the earlier ones are solved.
void TfrmPublish::ShowInformation()
{
    const TBuildProblems problems = CurrentPageProblems();
    const QString text = problems.isEmpty() ? QString() : problems.constFirst().text;
    // A missing owner name moves the focus to its field, but only while the window is visible.
    if (!problems.isEmpty() && problems.constFirst().field == TBuildField::OwnerName && isVisible())
        edtCN->setFocus();
    lblInformation->setText(text);
    imgError->setVisible(!text.isEmpty());
}

// Brings the message line and the buttons in step with the page, the fields and a running build.
// It derives everything from the present state, so it may be called at any time and repeatedly.
void TfrmPublish::UpdateButtons()
{
    ShowInformation();
    const int page = currentPage();
    // While a build runs, Cancel is the only way on. Returning here keeps the page rules below
    // from enabling Next again.
    if (building()) {
        for (QPushButton *b : {btnBack, btnNext, btnOK})
            b->setEnabled(false);
        btnCancel->setEnabled(true);
        return;
    }
    // Back has nowhere to go on the first page, and on the result page the build is over and
    // Finish is the way out.
    btnBack->setEnabled(page != pgSetIcon && page != pgSignResult);
    btnCancel->setEnabled(page != pgSignResult);
    if (page == pgSignResult)
        btnOK->setEnabled(true);
    else if (page >= pgSelectKeystore && page <= pgNewKey)
        btnOK->setEnabled(false);

    // Next goes on exactly when the page has no problem; an existing keystore also needs a
    // password long enough to be one the key tool made.
    bool next = page != pgSignResult && CurrentPageProblems().isEmpty();
    // Adds the rules that belong to a single page. These may overrule the general answer above, so
    // Next is set only after the switch.
    switch (page) {
    case pgSetIcon: {
        // The path field and its Browse button matter only when one fixed thumbnail icon is used.
        const bool ownThumbnail = rbDoNotCreateThumb->isChecked();
        for (QWidget *w : std::initializer_list<QWidget *>{edtThumbnailIcon, btnThumbnailIcon})
            w->setEnabled(ownThumbnail);
        // The Default button also follows the field's own rule.
        const QString thumbnail = edtThumbnailIcon->text();
        // With the fixed icon chosen, Default is on for another file or a missing one and off
        // while the existing default file is named. With another thumbnail choice it is off in any
        // case.
        btnDelThumbIcon->setEnabled(ownThumbnail && (!IsFile(thumbnail) || thumbnail != fDefaultThumbnail));
        break;
    }
    case pgSelectKeystore:
        // Creating a new keystore lets Next through regardless of the fields above. For an
        // existing one, a password shorter than kMinPasswordLength stops it without a key tool
        // run.
        next = rbCreateNewStore->isChecked() || (next && edtPassword->text().size() >= kMinPasswordLength);
        break;
    case pgCreateAndSign: {
        const bool ads = chkEmbedAd->isChecked();
        for (QWidget *w : std::initializer_list<QWidget *>{rbAdmob, lblAdmobPublish, edtAdmobPublish, cbbAdsPosition})
            w->setEnabled(ads);
        break;
    }
    default:
        break;
    }
    btnNext->setEnabled(next);
}

// ---------------------------------------------------------------------------------------------
// Events

bool TfrmPublish::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbbSelectKey && event->type() == QEvent::KeyPress) {
        // Only listed keys can be chosen: typed characters are dropped.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys that yield no printable character pass: the arrows have no text, and Enter yields a
        // control character. The list can thus still be worked from the keyboard.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    if (event->type() == QEvent::KeyRelease && watched->property(kEnterClicksNext).toBool()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Acts when the key is let go. A held key sends repeated releases marked as auto-repeat,
        // and skipping them makes one press turn one page. The button is tested first because a
        // page with problems must not be left by keyboard either.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()
            && btnNext->isEnabled() && btnNext->isVisible()) {
            btnNext->click();
            return true;
        }
    }
    const std::pair<QLabel *, QFrame *> tips[] = {
        {imgNameTips, pnlNameTips}, {imgPackageTips, pnlPackageTips}, {imgPackageNameTips, pnlPackageNameTips}};
    for (const auto &[picture, panel] : tips) {
        if (watched != picture)
            continue;
        if (event->type() == QEvent::Enter) {
            panel->adjustSize();
            // Places the panel 4 pixels to the right of the picture, in the dialog's coordinates,
            // since the dialog is the panel's parent.
            const QPoint at = picture->mapTo(this, QPoint(picture->width() + 4, 0));
            // Keeps the panel inside the window: with a window 600 wide and a panel 150 wide, its
            // left edge goes no further than 446.
            panel->move(qMin(at.x(), width() - panel->width() - 4), at.y());
            // The panel shares the window with the pages and would otherwise be hidden behind
            // widgets stacked above it.
            panel->raise();
            panel->show();
        } else if (event->type() == QEvent::Leave) {
            panel->hide();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enables the location and password fields for an existing keystore only. It runs for both radio
// buttons at a change, which does no harm as it reads the state and does not flip it.
void TfrmPublish::KeyTypeClick()
{
    const bool existing = rbUseExistsStore->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblLocation, edtLocation, btnSelLocation, lblPassword, edtPassword})
        w->setEnabled(existing);
    UpdateButtons();
}

// Copies the new-key page into the key tool object, which NextOnNewKey then uses in place of the
// fields. A validity that cannot be read arrives as 0. The confirmation is not copied; it goes
// only to the check of the page.
void TfrmPublish::TextChanged()
{
    fKeytool.setKeyPath(edtNewLocation->text());
    fKeytool.setKeyPassword(edtNewPassword->text());
    fKeytool.setValidity(IntegerOf(edtVaidity->text()));
    fKeytool.setCreatorName(edtCN->text());
    fKeytool.setOrganizationalUnit(edtOU->text());
    fKeytool.setOrganizational(edtO->text());
    fKeytool.setCityOrLocality(edtL->text());
    fKeytool.setStateOrProvince(edtST->text());
    fKeytool.setCountryCode(edtC->text());
    UpdateButtons();
}

// Shows or hides the two passwords of the new keystore. The passwords on the other pages stay
// masked.
void TfrmPublish::chkShowPswdClick()
{
    const QLineEdit::EchoMode mode = chkShowPswd->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    edtNewPassword->setEchoMode(mode);
    edtNewConfirm->setEchoMode(mode);
    UpdateButtons();
}

// Lets the window title and the destination's file name follow the magazine name. The folder is
// kept, while a file name the user chose is replaced at the next edit of the name: "/out/old.apk"
// becomes "/out/Spring.apk". A name that is blank or unfit for a path leaves the destination
// alone.
void TfrmPublish::edtMagazineNameChange()
{
    UpdateButtons();
    const QString name = edtMagazineName->text();
    // The caption names the magazine being built, so it follows the name as it is typed.
    if (!name.trimmed().isEmpty())
        setWindowTitle(Msg(53, name));
    if (!name.trimmed().isEmpty() && IsValidPathText(name))
        edtDestPath->setText(FolderOf(edtDestPath->text()) + StripFileNameChars(name) + QStringLiteral(".apk"));
}

// Opens the file dialog in the folder of the present icon. An empty answer means no choice and
// leaves the field as it was.
void TfrmPublish::BrowseIcon(QLineEdit *edit)
{
    const QString file = AskFileName(this, QFileDialog::AcceptOpen, TFileKind::Picture, FolderOf(edit->text()));
    if (!file.isEmpty())
        edit->setText(file);
}

void TfrmPublish::btnSelLocationClick()
{
    // Starts beside the keystore already named, or in the key tool's own root folder if the field
    // is empty.
    const QString start = edtLocation->text().isEmpty() ? fKeytool.KeyRootPath() : FolderOf(edtLocation->text());
    const QString file = AskFileName(this, QFileDialog::AcceptOpen, TFileKind::Any, start);
    if (!file.isEmpty())
        edtLocation->setText(file);
}

void TfrmPublish::btnSelNewLocationClick()
{
    // Starts where the last new keystore was made, whatever the field holds at the moment.
    const QString remembered = Settings().newKeyStorePath;
    const QString start = remembered.isEmpty() ? fKeytool.KeyRootPath() : FolderOf(remembered);
    const QString file = AskFileName(this, QFileDialog::AcceptSave, TFileKind::Keystore, start);
    if (!file.isEmpty())
        edtNewLocation->setText(file);
}

void TfrmPublish::btnBrowseClick()
{
    // Starts in the folder stored with the settings, which is that of the last build and may
    // differ from the one in the field.
    const QString file = AskFileName(this, QFileDialog::AcceptSave, TFileKind::Apk, FolderOf(Settings().apkPath));
    if (!file.isEmpty())
        edtDestPath->setText(file);
}

void TfrmPublish::lblHowToBuildClick()
{
    ShellOpenOrShow(this, GetExeFolder() + Msg(76));
}

void TfrmPublish::lblOpenFolderClick()
{
    // Uses the stored path, which NextOnCreateAndSign set just before the build, so the link leads
    // to the file that was built.
    ShellOpenOrShow(this, FolderOf(Settings().apkPath));
}

void TfrmPublish::lblPublishWebClick()
{
    // Runs as a second modal dialog above the wizard, working on the same pages, cover and
    // settings. The wizard is back on its result page when it closes.
    TfrmWebPublish dialog(FimagePool, FcoverConfig, Settings(), this);
    dialog.exec();
}

void TfrmPublish::lblOpenMarketClick()
{
    ShellOpenOrShow(this, GetExeFolder() + Msg(68));
}

void TfrmPublish::lblTestSuggestClick()
{
    ShellOpenOrShow(this, GetExeFolder() + Msg(69));
}

// ---------------------------------------------------------------------------------------------
// Next, Back, Finish, Cancel

void TfrmPublish::btnNextClick()
{
    // Guards one run of Next. It blocks the buttons, so a second click cannot start a step while
    // the key tool is still working, and its destructor undoes this however the step ends, by an
    // early return or an exception.
    struct Busy {
        TfrmPublish *w;
        explicit Busy(TfrmPublish *window) : w(window)
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            for (QPushButton *b : {w->btnBack, w->btnNext, w->btnOK, w->btnCancel})
                b->setEnabled(false);
        }
        ~Busy()
        {
            QApplication::restoreOverrideCursor();
            // The steps change the page without touching the buttons, so this call sets them for
            // the page now showing. After NextOnCreateAndSign it finds the build running and
            // leaves only Cancel enabled.
            w->UpdateButtons();
        }
    } busy(this);
    try {
        switch (currentPage()) {
        case pgSetIcon:
            NextOnSetIcon();
            break;
        case pgSelectKeystore:
            NextOnSelectKeystore();
            break;
        case pgSelectKey:
            NextOnSelectKey();
            break;
        case pgNewKey:
            NextOnNewKey();
            break;
        case pgCreateAndSign:
            NextOnCreateAndSign();
            break;
        default:
            break;
        }
    } catch (const QbError &e) {
        // The tools could not run: the wizard stays where it is, so the user can try again.
        ShowError(this, e.text());
    }
}

// Stores the icons and the thumbnail choice on leaving the page. The size estimate on the last
// page reads the thumbnail choice from the settings, so it must be written by then.
void TfrmPublish::NextOnSetIcon()
{
    TUser &settings = Settings();
    settings.SetloadingIcon(edtLoadingIcon->text());
    settings.SetapplicationIcon(edtApplicationIcon->text());
    settings.SetthumbnailIcon(edtThumbnailIcon->text());
    settings.SetcreateThumbnail(rbDoNotShowThumb->isChecked() ? 2 : rbDoNotCreateThumb->isChecked() ? 1 : 0);
    SetPage(pgSelectKeystore);
}

void TfrmPublish::NextOnSelectKeystore()
{
    // Has three ways out: the page for a new keystore, the build page if the key can be found
    // without asking, or the page to pick a key. A wrong store password keeps the wizard on this
    // page.
    const QString location = edtLocation->text();
    const QString password = edtPassword->text();
    if (rbCreateNewStore->isChecked()) {
        const QString remembered = Settings().newKeyStorePath;
        // The proposed file is always "default.key" in the folder of the last new keystore, or in
        // the key tool's root folder the first time. Coming through here again replaces a path
        // typed earlier.
        const QString folder = remembered.isEmpty() ? fKeytool.KeyRootPath() : FolderOf(remembered);
        SetPage(pgNewKey);
        edtNewLocation->setText(folder + QStringLiteral("default.key"));
        // The default password is offered masked and asked about at Next; the name is the
        // user's own to give, a proposed one would end up in their certificate unseen.
        chkShowPswd->setChecked(false);
        edtNewPassword->setText(Settings().newKeyStoreDefaultPassword);
        edtNewConfirm->setText(Settings().newKeyStoreDefaultPassword);
        edtCN->clear();
        return;
    }
    // Opens the store once and returns all that the decisions below need: whether the password
    // opens it, the key named like the file if it can be used, and the list of keys.
    const TKeyChoice choice = ChooseKey(fKeytool, location, password);
    if (!choice.storePasswordOpens) {
        ShowError(this, Msg(62));
        return;
    }
    // A keystore whose key is named like the file and shares the store password needs no key page.
    if (!choice.fileNamedKey.isEmpty()) {
        // These four members are what StartBuild hands to the signing. They are set as a group,
        // once the password has proved right, so they describe one key that works.
        fStoreName = location;
        fStorePass = password;
        fKeyName = choice.fileNamedKey;
        fKeyPass = password;
        SetPage(pgCreateAndSign);
    } else {
        cbbSelectKey->clear();
        cbbSelectKey->addItems(choice.keys);
        // An empty store gives no selection, so the key name stays empty and the check of the next
        // page has no key to accept.
        cbbSelectKey->setCurrentIndex(choice.keys.isEmpty() ? -1 : 0);
        edtKeyPassword->clear();
        SetPage(pgSelectKey);
    }
    // Reached only when the store opened, so a mistyped password does not replace the one
    // remembered.
    Settings().SetkeyStorePath(location);
    Settings().SetkeyStorePassword(password);
}

// Tries the chosen key with its password before anything is kept. The location and store password
// are taken from the previous page, where they were already found to open the store.
void TfrmPublish::NextOnSelectKey()
{
    const QString location = edtLocation->text();
    const QString password = edtPassword->text();
    const QString key = cbbSelectKey->currentText();
    const QString keyPassword = edtKeyPassword->text();
    if (!fKeytool.ValidateKeyPassword(location, password, key, keyPassword)) {
        ShowError(this, Msg(62));
        return;
    }
    fStoreName = location;
    fStorePass = password;
    fKeyName = key;
    fKeyPass = keyPassword;
    SetPage(pgCreateAndSign);
}

void TfrmPublish::NextOnNewKey()
{
    // The default password is known to everyone who has the program.
    const QString defaultPassword = Settings().newKeyStoreDefaultPassword;
    // Asks only when the default is set and still in use. An answer other than Yes returns to the
    // password field with its text selected, so typing replaces it at once.
    if (!defaultPassword.isEmpty() && fKeytool.KeyPassword() == defaultPassword
        && AskQuestion(this, Msg(kMsgDefaultKeyPassword)) != QMessageBox::Yes) {
        edtNewPassword->setFocus();
        edtNewPassword->selectAll();
        return;
    }
    // The key tool does not make folders.
    QDir().mkpath(QFileInfo(fKeytool.KeyPath()).absolutePath());
    try {
        // Caught here and not in btnNextClick, because ShowKeyError gives the text a closer look.
        // Nothing is remembered when it fails, and the user stays on the page.
        fKeytool.CreateKey();
    } catch (const QbError &e) {
        ShowKeyError(e.text());
        return;
    }
    // Takes the values from the key tool object, which has just made the store with them. The key
    // has the same password as its store.
    fStoreName = fKeytool.KeyPath();
    fStorePass = fKeytool.KeyPassword();
    fKeyName = fKeytool.KeyName();
    fKeyPass = fKeytool.KeyPassword();
    // Remembers the file twice: as the keystore the wizard opens next time, and as the place where
    // the next new one is proposed.
    Settings().SetkeyStorePath(edtNewLocation->text());
    Settings().SetnewKeyStorePath(edtNewLocation->text());
    SetPage(pgCreateAndSign);
}

void TfrmPublish::ShowKeyError(const QString &text)
{
    // Java raises this error when a class file was built for a newer Java than the one running. No
    // entry on the page can cure that, so the wizard explains it, opens the target given by the
    // message text and closes.
    if (text.contains(QLatin1String("UnsupportedClassVersionError"))) {
        ::ShowInformation(this, Msg(72));
        ShellOpenOrShow(this, Msg(73));
        QDialog::reject();
        return;
    }
    ShowError(this, Msg(64, text));
}

void TfrmPublish::NextOnCreateAndSign()
{
    // The last checks before anything is written. Problems are listed for the pages, the cover and
    // then the destination, and the first one stops the build with a message.
    const QString dest = edtDestPath->text();
    // What the information line cannot show while typing: pictures that went missing since the
    // wizard opened, and a destination that is one of the files the build reads.
    QList<TBuildInput> inputs = MagazineInputs(FimagePool, FcoverConfig.addCover() ? FcoverConfig.coverPath() : QString(),
                                               IconInputs());
    // The keystore is not one of the magazine's files, so it is added by hand. Without it, a
    // destination equal to the keystore would not be noticed.
    inputs.append({fStoreName, Msg(kMsgRoleKeystore)});
    const TBuildProblems problems = ::PageProblems(FimagePool)
                                    + CoverProblems(FcoverConfig.addCover(), FcoverConfig.coverPath())
                                    + OutputProblems(dest, QString(), inputs);
    if (!problems.isEmpty()) {
        ShowError(this, problems.constFirst().text);
        return;
    }
    // Asked after the checks, so the user is not troubled about replacing a file for a build that
    // cannot start. An answer other than Yes leaves the settings unchanged.
    if (QFileInfo::exists(dest) && AskQuestion(this, Msg(45, dest)) != QMessageBox::Yes)
        return;
    const bool withAds = chkEmbedAd->isChecked() && rbAdmob->isChecked();
    const int bookType = withAds ? TPublish::kBookWithAdMob : TPublish::kBookWithoutAds;
    // The job gets no publisher ID when the book has no ads, while the settings below keep the
    // typed one, so it is there when ads are switched on again.
    const QString publishId = withAds ? edtAdmobPublish->text() : QString();

    // Everything is stored before the build starts, because StartBuild takes the destination and
    // package prefix from the settings and hands the settings themselves to the run.
    TUser &settings = Settings();
    settings.SetPackagePrefix(edtPackagePrefix->text());
    settings.SetapkPath(dest);
    settings.SetadmobPublishId(edtAdmobPublish->text());
    settings.SetmagazineType(bookType);
    settings.SetPackagePrefix(edtPackagePrefix->text());
    settings.SetApplicationName(edtMagazineName->text());
    settings.SetpackageName(edtPackageName->text());
    settings.SetVersionCode(edtVersionCode->value());
    settings.SetVersionName(edtVersionName->text());
    settings.SetadPosition(cbbAdsPosition->currentIndex());
    settings.SetpageLongSide(PageFit().longSide);
    settings.SetpageJpegQuality(PageFit().jpegQuality);
    StartBuild(bookType, publishId);
}

TPageFit TfrmPublish::PageFit() const
{
    TPageFit fit;
    // The long side comes from the item's data: "1920 px" gives 1920 and "Keep originals" gives 0.
    fit.longSide = cbbPageSize->currentData().toInt();
    fit.jpegQuality = edtJpegQuality->value();
    return fit;
}

void TfrmPublish::ShowApkSize()
{
    // Returns early on the other pages. Filling the form in FormShow also sends the change
    // signals, and this keeps the pictures from being weighed before the size is to be shown.
    if (currentPage() != pgCreateAndSign)
        return;
    // The magazine is weighed at the first need and the result kept. Turning the quality up and
    // down then repeats only the estimate below and not the look at the files.
    if (!fWeight)
        fWeight = std::make_unique<TMagazineWeight>(
            WeighMagazine(FimagePool, FcoverConfig.addCover() ? FcoverConfig.coverPath() : QString()));
    // The thumbnail choice is made on the first page and stored when leaving it.
    const bool thumbnails = Settings().createThumbnail == 0;
    const int bookType = chkEmbedAd->isChecked() ? TPublish::kBookWithAdMob : TPublish::kBookWithoutAds;
    const qint64 bytes =
        ExpectedApkBytes(*fWeight, PageFit(), thumbnails, TemplateBytes(bookType, FresourceRoot));
    const QString warning = ApkSizeWarning(bytes);
    // A warning, not a refusal: the APK still installs from its file.
    lblApkSize->setText(warning.isEmpty() ? ApkSizeText(bytes) : ApkSizeText(bytes) + QLatin1Char(' ') + warning);
    lblApkSize->setStyleSheet(warning.isEmpty() ? QString() : QStringLiteral("color: #b35900"));
}

// Leads back by the page's place in the wizard and not by a history. Both the key page and the
// build page return to the keystore choice, even if a page for the key lay between.
void TfrmPublish::btnBackClick()
{
    switch (currentPage()) {
    case pgSelectKeystore:
        SetPage(pgSetIcon);
        break;
    case pgSelectKey:
    case pgNewKey:
        SetPage(pgSelectKeystore);
        break;
    case pgCreateAndSign:
        // Switches to the keystore just made. With "create new" still chosen, the next click on
        // Next would set out to make another one.
        if (rbCreateNewStore->isChecked()) {
            // The new keystore exists now.
            rbUseExistsStore->setChecked(true);
            edtLocation->setText(edtNewLocation->text());
        }
        SetPage(pgSelectKeystore);
        break;
    default:
        break;
    }
    UpdateButtons();
}

void TfrmPublish::btnOKClick()
{
    accept();
}

void TfrmPublish::btnCancelClick()
{
    reject();
}

// The one way out for Cancel, Escape and the close box. Calls to QDialog::reject elsewhere in the
// file go past it on purpose, as no build is running there.
void TfrmPublish::reject()
{
    // Cancel, Escape and the close box stop a running build first; the window closes when
    // its worker has ended and cleaned up.
    if (building()) {
        // Read by BuildFinished when the run ends as cancelled. If the worker gets done before it
        // notices the request, the result counts as a success and the window stays open to show
        // it.
        FcloseAfterBuild = true;
        btnCancel->setEnabled(false);
        mmoBuildSteps->appendPlainText(Msg(kMsgCancelling));
        Fbuild->cancel();
        return;
    }
    QDialog::reject();
}

void TfrmPublish::closeEvent(QCloseEvent *event)
{
    if (building()) {
        // Keeps the window open while the worker still runs. reject then asks it to stop, and the
        // closing is left to BuildFinished.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The build

void TfrmPublish::StartBuild(int bookType, const QString &publishId)
{
    // Collects what the worker needs into one job. The key's data comes from the members set by
    // the keystore steps, the destination and prefix from the settings stored just before.
    TPublishJob job;
    job.storeFile = fStoreName;
    job.storePassword = fStorePass;
    job.keyName = fKeyName;
    job.keyPassword = fKeyPass;
    job.destPath = Settings().apkPath;
    job.packagePrefix = Settings().PackagePrefix;
    job.bookType = bookType;
    job.publishId = publishId;
    job.resourceRoot = FresourceRoot;

    // Makes a new run for each build, so a second try after a failure does not inherit the outcome
    // or error text of the first.
    Fbuild = std::make_unique<TPublishRun>(FimagePool, FcoverConfig, Settings());
    // Connected before start, so that the first step cannot be reported before someone listens.
    connect(Fbuild.get(), &TPublishRun::stepStarted, this, &TfrmPublish::BuildStepStarted);
    connect(Fbuild.get(), &TPublishRun::finished, this, &TfrmPublish::BuildFinished);
    mmoBuildSteps->clear();
    pbBuild->setValue(0);
    pnlBuild->show();
    SetInputsEnabled(false);
    // Clears a wish to close left by an earlier build that was cancelled too late. It would
    // otherwise shut the wizard when this one is cancelled.
    FcloseAfterBuild = false;
    Fbuild->start(job);
}

void TfrmPublish::BuildStepStarted(int number, const QString &text)
{
    // The step has only begun, so the bar counts the ones before it: at the start of step 3 it
    // shows 2. The full count is set by BuildFinished, and only on success.
    pbBuild->setValue(number - 1);
    mmoBuildSteps->appendPlainText(QStringLiteral("[%1/%2] %3").arg(number).arg(kBuildSteps).arg(text));
    // Scrolls to the end, so the newest step is in view once the log is longer than its six lines.
    mmoBuildSteps->verticalScrollBar()->setValue(mmoBuildSteps->verticalScrollBar()->maximum());
}

void TfrmPublish::BuildFinished()
{
    // Ignores a signal that comes when the run is already gone or has been followed by one that is
    // still working.
    if (!Fbuild || Fbuild->isRunning())
        return;
    // The outcome and the text are copied first, because reset destroys the object that holds
    // them. Once it is gone, building() is false and UpdateButtons gives the page its usual
    // buttons back.
    const TPublishRun::TOutcome outcome = Fbuild->outcome();
    const QString error = Fbuild->errorText();
    Fbuild.reset();
    SetInputsEnabled(true);
    switch (outcome) {
    case TPublishRun::TOutcome::Succeeded: {
        pbBuild->setValue(kBuildSteps);
        const QString dest = Settings().apkPath;
        lblSuccess->setText(Msg(66, FileNamePart(dest)));
        // The folder name comes from the user's disk and goes into rich text, so it is escaped
        // like the captions made by NewLink.
        lblOpenFolder->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(Msg(67, FolderOf(dest)).toHtmlEscaped()));
        // Also hides the build panel. UpdateButtons has to follow, since SetPage does not enable
        // Finish itself.
        SetPage(pgSignResult);
        UpdateButtons();
        break;
    }
    // A cancelled build closes the window if the request came through reject. The buildFinished
    // signal is still sent below, after the closing.
    case TPublishRun::TOutcome::Cancelled:
        mmoBuildSteps->appendPlainText(Msg(kMsgCancelled));
        UpdateButtons();
        if (FcloseAfterBuild)
            QDialog::reject();
        break;
    default:
        mmoBuildSteps->appendPlainText(Msg(kMsgFailed));
        UpdateButtons();
        // Sent before the error is shown, so listeners hear of the end first. The return below
        // keeps the signal at the end of the method from being sent a second time.
        emit buildFinished();
        // The wizard stays on its page, so the user can correct the input and try again.
        ShowError(this, error);
        return;
    }
    emit buildFinished();
}

// Locks or frees all pages at once through their stack. The buttons lie outside the stack, so
// UpdateButtons sets them. When StartBuild calls this, the run has not started yet, and the
// buttons get their final state from the guard in btnNextClick.
void TfrmPublish::SetInputsEnabled(bool enabled)
{
    nbPublish->setEnabled(enabled);
    if (enabled)
        unsetCursor();
    else
        setCursor(Qt::BusyCursor);
    UpdateButtons();
}
