#pragma once
// TfrmPublish: the build wizard. Six pages: icons, keystore, key, new keystore, the app's
// identity and ads, and the result. Every input is checked while it is typed (the first
// problem of the page shows in the red information line), the choices go into the settings,
// the key tool checks, lists and creates keys, and the build runs on a worker thread while the
// wizard shows its steps and can stop it.

#include "uBuildCheck.h"
#include "uCoverConfig.h"
#include "uImageInfoPool.h"
#include "uKeyTool.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TPublishRun;

class TfrmPublish : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("UnitName", "uFrmPublish")

public:
    // The notebook's pages.
    enum TPage {
        pgSetIcon,
        pgSelectKeystore,
        pgSelectKey,
        pgNewKey,
        pgCreateAndSign,
        pgSignResult
    };

    explicit TfrmPublish(QWidget *parent = nullptr);
    ~TfrmPublish() override;

    // The pages to build, in order, and the cover configuration; neither is owned. The pages
    // must stay unchanged while the window is open.
    void setImages(const TImageInfoList &images) { FimagePool = images; }
    TImageInfoList images() const { return FimagePool; }
    void setCover(const TCoverConfig &cover) { FcoverConfig = cover; }
    const TCoverConfig &cover() const { return FcoverConfig; }
    // The folder of the app templates (the program's Resources/ when empty).
    void setResourceRoot(const QString &root) { FresourceRoot = root; }

    int currentPage() const;
    // True while a build runs.
    bool building() const;
    // The signing data chosen on pages 1 to 3.
    QString storeName() const { return fStoreName; }
    QString keyName() const { return fKeyName; }
    TKeyTool &keytool() { return fKeytool; }

    // The default icon paths (the template's own pictures).
    QString defaultApplicationIcon() const { return fDefaultApplication; }
    QString defaultLoadingIcon() const { return fDefaultLoading; }
    QString defaultThumbnailIcon() const { return fDefaultThumbnail; }

signals:
    // A build has ended (successfully, with an error, or cancelled).
    void buildFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    QWidget *CreateHeader();
    QWidget *CreateSetIconPage();
    QWidget *CreateSelectKeystorePage();
    QWidget *CreateSelectKeyPage();
    QWidget *CreateNewKeyPage();
    QWidget *CreateCreateAndSignPage();
    QWidget *CreateSignResultPage();
    QWidget *CreateBuildPanel();
    void ConnectEvents();

    void UpdateButtons();
    // The problems of the current page's input, the first one shown in the information line.
    TBuildProblems CurrentPageProblems() const;
    TIconInputs IconInputs() const;
    TIdentityInputs IdentityInputs() const;
    void ShowInformation();
    void ShowIcons();
    void ShowKeyError(const QString &text);
    void ShowIconPreview(QLineEdit *edit, QLabel *preview, QPushButton *defaultButton, const QString &defaultPath);
    void BrowseIcon(QLineEdit *edit);
    void SetPage(int page);

    void btnNextClick();
    void btnBackClick();
    void btnOKClick();
    void btnCancelClick();
    void NextOnSetIcon();
    void NextOnSelectKeystore();
    void NextOnSelectKey();
    void NextOnNewKey();
    void NextOnCreateAndSign();
    void KeyTypeClick();
    void btnSelLocationClick();
    void btnSelNewLocationClick();
    void chkShowPswdClick();
    void TextChanged();
    void edtMagazineNameChange();
    void btnBrowseClick();
    void lblHowToBuildClick();
    void lblOpenFolderClick();
    // The same magazine as a website (TfrmWebPublish).
    void lblPublishWebClick();
    void lblOpenMarketClick();
    void lblTestSuggestClick();

    // The build on its worker.
    void StartBuild(int bookType, const QString &publishId);
    void BuildStepStarted(int number, const QString &text);
    void BuildFinished();
    void SetInputsEnabled(bool enabled);
    // The fitting chosen on the identity page, and the APK size it leads to (with the store
    // limits' warning) below it.
    TPageFit PageFit() const;
    void ShowApkSize();

    // Controls, by page.
    QLabel *imgHeader;
    QLabel *lblTitle;
    QLabel *lblInformation;
    QLabel *imgError;
    QLabel *lblHowToBuild;
    QStackedWidget *nbPublish;
    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    QLineEdit *edtApplicationIcon;
    QPushButton *btnApplicationIcon;
    QPushButton *btnDelAppIcon;
    QLabel *imgMiddleIcon;
    QLineEdit *edtLoadingIcon;
    QPushButton *btnLoadingIcon;
    QPushButton *btnDelLoadIcon;
    QLabel *imgLowIcon;
    QRadioButton *rbCreateThumb;
    QRadioButton *rbDoNotCreateThumb;
    QRadioButton *rbDoNotShowThumb;
    QLineEdit *edtThumbnailIcon;
    QPushButton *btnThumbnailIcon;
    QPushButton *btnDelThumbIcon;
    QLabel *imgHighIcon;

    QRadioButton *rbUseExistsStore;
    QLabel *lblLocation;
    QLineEdit *edtLocation;
    QPushButton *btnSelLocation;
    QLabel *lblPassword;
    QLineEdit *edtPassword;
    QRadioButton *rbCreateNewStore;

    QComboBox *cbbSelectKey;
    QLineEdit *edtKeyPassword;

    QLineEdit *edtNewLocation;
    QPushButton *btnSelNewLocation;
    QLineEdit *edtNewPassword;
    QLineEdit *edtNewConfirm;
    QCheckBox *chkShowPswd;
    QLineEdit *edtVaidity;
    QLineEdit *edtCN;
    QLineEdit *edtOU;
    QLineEdit *edtO;
    QLineEdit *edtL;
    QLineEdit *edtST;
    QLineEdit *edtC;

    QLineEdit *edtMagazineName;
    QLineEdit *edtDestPath;
    QPushButton *btnBrowse;
    QLineEdit *edtPackagePrefix;
    QLineEdit *edtPackageName;
    QSpinBox *edtVersionCode;
    QLineEdit *edtVersionName;
    QCheckBox *chkEmbedAd;
    QRadioButton *rbAdmob;
    QLabel *lblAdmobPublish;
    QLineEdit *edtAdmobPublish;
    QComboBox *cbbAdsPosition;
    QLabel *imgNameTips;
    QLabel *imgPackageTips;
    QLabel *imgPackageNameTips;
    QComboBox *cbbPageSize;
    QSpinBox *edtJpegQuality;
    QLabel *lblApkSize;
    QFrame *pnlNameTips;
    QFrame *pnlPackageTips;
    QFrame *pnlPackageNameTips;

    QLabel *lblSuccess;
    QLabel *lblOpenFolder;
    QLabel *lblPublishWeb;
    QLabel *lblOpenMarket;
    QLabel *lblTestSuggest;

    QWidget *pnlBuild;
    QProgressBar *pbBuild;
    QPlainTextEdit *mmoBuildSteps;

    // Fields, in the order of the original window.
    TKeyTool fKeytool;
    QString fStoreName;
    QString fStorePass;
    QString fKeyName;
    QString fKeyPass;
    QString fDefaultApplication;
    QString fDefaultLoading;
    QString fDefaultThumbnail;
    TImageInfoList FimagePool;
    TCoverConfig FcoverConfig;
    // The pages' files weighed once, when the identity page is first shown.
    std::unique_ptr<TMagazineWeight> fWeight;

    QString FresourceRoot;
    bool FformShown = false;
    bool FcloseAfterBuild = false;
    std::unique_ptr<TPublishRun> Fbuild;
};
