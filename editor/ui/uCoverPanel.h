#pragma once
// TCoverPanel: the "Cover setting" tab. On the left a phone previews the app's start screen and
// its author, blog and contact pages; on the right the settings tabs edit the cover picture, the
// information pages, which of them the app offers, the text direction, the orientation and flip
// sound, the 38 in-app texts and the custom properties of the author page.
//
// Every field writes its setting into the settings object as soon as the user changes it and
// then emits changed(): these values belong to the magazine and travel in its project file.
// Filling the fields from the settings (ShowCoverSettings) emits nothing.

#include <QPixmap>
#include <QWidget>

class QAbstractItemView;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QTimer;
class TCustomList;
class TRadioGroup;
class TUser;

class QVBoxLayout;
class QWebEngineView;

class TCoverPanel : public QWidget
{
    Q_OBJECT

public:
    // customList: the author page's custom properties (owned by the caller, outlives the panel).
    explicit TCoverPanel(TCustomList *customList, QWidget *parent = nullptr);
    ~TCoverPanel() override;

    // Settings tabs, in their order.
    enum TSettingTab {
        tabBasic = 0,
        tabInternational,
        tabAuthor,
        tabBlog,
        tabContact
    };
    // Preview pages, in their order.
    enum TPreviewPage {
        pvBackground = 0,
        pvAuthor,
        pvBlog,
        pvContact
    };

    // Fills every field and the preview from the settings object; with reloadCustom the custom
    // properties file is appended to the custom list as well.
    void ShowCoverSettings(bool reloadCustom);
    // Refills both in-app text lists from the settings object.
    void ShowInAppTexts();
    // Shows and places the preview buttons and the settings tabs for the three show settings.
    void ArrangePreviewButtons();
    // Enabled state of the custom property buttons and fields.
    void UpdateCustomButtons();
    // Asks (message 131) and deletes the selected custom property.
    void DeleteCustomProperty();
    // Exchanges the contents of two custom rows; the rows keep their places.
    void SwapListItems(int first, int second);

    // The button "Close" at the right of the show switches takes this command.
    void setCloseAction(QAction *closeConfig);
    // A button under the phone that starts the app preview takes this command.
    void setPreviewAppAction(QAction *previewApp);

    QTabWidget *settingTabs() const { return pgcSetting; }
    QStackedWidget *previewPages() const { return nbPagePreview; }
    // The address the blog preview was last told to open.
    QString blogAddress() const { return FblogAddress; }

signals:
    // The user changed a value of the magazine.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *CreatePhone();
    QWidget *CreatePreviewButton(const char *name, const char *captionName, const QString &caption, int icon);
    QWidget *CreateBasicTab();
    QWidget *CreateInternationalTab();
    QWidget *CreateAuthorTab();
    QWidget *CreateBlogTab();
    QWidget *CreateContactTab();
    void Connect();

    void Changed();
    void KeyValueListResize(QAbstractItemView *list);
    void ShowPreviewPage(int tab, int page);
    void SetPreviewCaption(int menuRow, const QString &text);
    // The blog page follows the address once typing stops.
    void OpenBlogPreview(const QString &address);
    void LoadBlogPage();
    void ShowCustomPreview();

    void pgcSettingChange(int index);
    void chkShowClick(QCheckBox *box, bool TUser::*setting, int tab);
    void chkAddCoverClick();
    void edtCoverImageChange();
    void edtCoverImageKeyUp();
    void btnSelCoverImageClick();
    void rgDirectionClick(int index);
    void chkLockOrientationClick();
    void EnableOrientation(bool on);
    void rbOrientationClick(int type);
    void chkNeedFlipAudioClick();
    void edtTextKeyUp(QLineEdit *edit, QString TUser::*setting);
    void mmoDescriptionChange();
    void lvInAppTextSelectItem(QTableWidget *list, QLineEdit *value);
    void edtInAppValueKeyUp(QTableWidget *list, QLineEdit *value, bool menus);
    int SelectedCustomRow() const;
    void SelectCustomRow(int row);
    void btnAddPropClick();
    void MoveCustomProperty(int step);
    void btnDelPropClick();
    void lvCustomKeyValueSelectItem();
    void edtCustomFieldChange(QLineEdit *edit, int column);

    TCustomList *FcustomList;
    bool Ffilling = false;
    QPixmap FcoverPicture;
    QString FblogAddress;
    // The blog page waits to be loaded until its preview is shown.
    bool FblogPending = false;

    // Phone preview.
    QCheckBox *chkAddCover = nullptr;
    QStackedWidget *nbPagePreview = nullptr;
    QLabel *ieBackground = nullptr;
    QLabel *lblStart = nullptr;
    QLabel *lblAuthorPreviewTitle = nullptr;
    QLabel *lblAuthorPreviewValue = nullptr;
    QLabel *lblWebsitePreviewTitle = nullptr;
    QLabel *lblWebsitePreviewValue = nullptr;
    QLabel *lblDescPreviewTitle = nullptr;
    QLabel *mmoDescPreviewValue = nullptr;
    QLabel *lblCustomPreview = nullptr;
    QLabel *lblContactEmailShow = nullptr;
    // Made with the first web address shown.
    QWebEngineView *wbBlog = nullptr;
    QLabel *lblBlogAddress = nullptr;
    QVBoxLayout *FblogLayout = nullptr;
    QTimer *tmrBlog = nullptr;
    QWidget *pnlBtnPreview = nullptr;
    QWidget *pnlCoverButton = nullptr;
    QWidget *pnlAuthorButton = nullptr;
    QWidget *pnlBlogButton = nullptr;
    QWidget *pnlContactButton = nullptr;
    QToolButton *btnPreviewApp = nullptr;

    // Settings.
    QCheckBox *chkShowAuthor = nullptr;
    QCheckBox *chkShowBlog = nullptr;
    QCheckBox *chkShowContact = nullptr;
    QToolButton *btnCloseConfig = nullptr;
    QTabWidget *pgcSetting = nullptr;
    QLineEdit *edtCoverImage = nullptr;
    QPushButton *btnSelCoverImage = nullptr;
    TRadioGroup *rgDirection = nullptr;
    QCheckBox *chkLockOrientation = nullptr;
    QGroupBox *grpLockOrientation = nullptr;
    QRadioButton *rbKeepVertical = nullptr;
    QRadioButton *rbKeepHorizontal = nullptr;
    QCheckBox *chkNeedFlipAudio = nullptr;
    QTableWidget *lvInMenus = nullptr;
    QLineEdit *edtMenuValue = nullptr;
    QTableWidget *lvInInformations = nullptr;
    QLineEdit *edtInfoValue = nullptr;
    QLineEdit *edtAuthor = nullptr;
    QLineEdit *edtWebsite = nullptr;
    QPlainTextEdit *mmoDescription = nullptr;
    QTableView *lvCustomKeyValue = nullptr;
    QPushButton *btnAddProp = nullptr;
    QPushButton *btnPropUp = nullptr;
    QPushButton *btnPropDown = nullptr;
    QPushButton *btnDelProp = nullptr;
    QLabel *lblCustomKey = nullptr;
    QLineEdit *edtCustomKey = nullptr;
    QLabel *lblCustomValue = nullptr;
    QLineEdit *edtCustomValue = nullptr;
    QLineEdit *edtBlogUrl = nullptr;
    QLineEdit *edtContactEmail = nullptr;
};
