// The rule book of a build's inputs. The wizard shows the first problem of its page while the
// user types, quillbox-build refuses a project before any work, and the app preview refuses
// pages it cannot show: all three ask the functions here, so a project that one of them
// accepts is one that Android installs. Each problem carries the message-table entry that
// states the rule, and the field it is about.
#pragma once

#include "uImageInfoPool.h"
#include "uPageFit.h"

#include <QList>
#include <QString>
#include <QStringList>

class TKeyTool;

enum class TBuildField {
    LoadingIcon,
    ApplicationIcon,
    ThumbnailIcon,
    Keystore,
    StorePassword,
    Key,
    KeyPassword,
    NewKeystore,
    NewPassword,
    NewConfirm,
    Validity,
    OwnerName,
    Destination,
    Bundle,
    MagazineName,
    PackagePrefix,
    PackageName,
    VersionCode,
    VersionName,
    PublisherId,
    Pages,
    Cover,
};

// The field's name as quillbox-build writes it ("package prefix").
QString BuildFieldName(TBuildField field);

struct TBuildProblem {
    TBuildField field = TBuildField::Pages;
    int message = 0; // the message-table entry that states the rule
    QString text; // that message, filled in
    QString value; // what the field holds, when it is no password
};
using TBuildProblems = QList<TBuildProblem>;

// Message-table entries that callers fill in themselves.
constexpr int kMsgNoSuchKey = 269;
constexpr int kMsgSeveralKeys = 270;
constexpr int kMsgNoKey = 271;
constexpr int kMsgRoleKeystore = 272;
constexpr int kMsgRoleProjectFile = 273;

// The limits that are not a message's own.
constexpr int kMinPasswordLength = 6;
constexpr int kMinValidityYears = 25;
// Android takes version codes up to this; stores refuse larger ones.
constexpr qint64 kMaxVersionCode = 2100000000;
// Android refuses longer package names (the name also names the app's data folder).
constexpr int kMaxPackageNameLength = 223;
// A file name of the build's outputs in UTF-8: the file system's 255 bytes less the room that
// the build's own names beside an output take (".part", a replacement's ".XXXXXX", ".apk").
constexpr int kMaxOutputNameBytes = 240;
constexpr int kMaxPathBytes = 4000;

// ---- the text tests ----
// Not empty, and no control character, double quote, asterisk, less-than, greater-than,
// question mark or vertical bar (colon, slash and backslash are allowed).
bool IsValidPathText(const QString &text);
// Three parts separated by points, none of them empty.
bool IsValidPackagePrefix(const QString &text);
bool HasDigit(const QString &text);
bool StartsWithDigit(const QString &text);

// ---- the wizard's pages, each problem in the order the wizard shows them ----
struct TIconInputs {
    QString loading;
    QString application;
    QString thumbnail;
    int createThumbnail = 0; // 1: the thumbnail icon is used
};
TBuildProblems IconProblems(const TIconInputs &icons);
// The template's own pictures, which a build keeps where the user chose no icon.
TIconInputs DefaultIcons();

// An existing keystore and its password.
TBuildProblems KeystoreProblems(const QString &keystore, const QString &password);
// The key chosen in it.
TBuildProblems KeyProblems(const QString &key, const QString &keyPassword);

struct TNewKeystoreInputs {
    QString path;
    QString password;
    QString confirmation;
    QString validity; // in years, as typed
    QStringList names; // first and last name, unit, organisation, city, state, country
};
TBuildProblems NewKeystoreProblems(const TNewKeystoreInputs &keystore);

struct TIdentityInputs {
    QString destination; // the APK
    QString bundle; // the app bundle (quillbox-build only); one of the two is needed
    QString magazineName;
    QString packagePrefix;
    QString packageName;
    qint64 versionCode = 1;
    QString versionName;
    bool withAds = false;
    QString publisherId;
};
// The wizard's rules, then what Android requires of the package name and the version and what
// the file system allows of the outputs' names. At most one problem per field.
TBuildProblems IdentityProblems(const TIdentityInputs &identity);
// The package name of the manifest: the prefix without blanks, a point, the name.
QString ManifestPackageName(const QString &packagePrefix, const QString &packageName);

// ---- the pages ----
// The pages whose picture (or whose PDF, for a page shipped as PDF) is not there, as
// "Page N: path" lines.
QStringList MissingPageFiles(const TImageInfoList &pages);
// One problem listing the missing files (the first maxListed of them); none when all are there.
TBuildProblems PageProblems(const TImageInfoList &pages, int maxListed = 10);
// The cover picture, when the app shows a cover.
TBuildProblems CoverProblems(bool addCover, const QString &coverPicture);

// ---- outputs against inputs ----
struct TBuildInput {
    QString path;
    QString role; // what it is, for the message ("the keystore")
};
// Every file the build reads: the pictures, PDFs and media of the pages, the cover, the icons.
QList<TBuildInput> MagazineInputs(const TImageInfoList &pages, const QString &coverPicture, const TIconInputs &icons);
// True when both paths name one file: the same file (a link or another name of it included),
// or, while one of them does not exist yet, the same place.
bool IsSameFile(const QString &a, const QString &b);
// An output that is one of the inputs (it would be replaced by the build), and an APK and a
// bundle that are one file.
TBuildProblems OutputProblems(const QString &destination, const QString &bundle, const QList<TBuildInput> &inputs);

// ---- the size of the app ----
// Store limits: an APK upload is refused above 100 MB; an app bundle's base module may reach
// 500 MB of compressed download. An APK above them still installs from its file, so they warn
// and never refuse.
constexpr qint64 kStoreApkLimit = qint64(100) * 1024 * 1024;
constexpr qint64 kStoreBaseModuleLimit = qint64(500) * 1024 * 1024;

// What the magazine's files weigh, read once: the page pictures' headers and sizes, and the
// sizes of everything else the app carries (PDFs once each, sounds, object media, cover).
struct TMagazineWeight {
    QList<TPictureHeader> pictures; // of the pages shown as pictures
    qint64 otherBytes = 0;
    int pages = 0;
};
TMagazineWeight WeighMagazine(const TImageInfoList &pages, const QString &coverPicture);
// The files of the template a build starts from (bookType as PublishBook takes it).
qint64 TemplateBytes(int bookType, const QString &resourceRoot = QString());
// The APK's expected size: the template, the pictures as the fitting leaves them (a fitted
// one estimated from its new size), the thumbnails when they are made, the rest as they are.
qint64 ExpectedApkBytes(const TMagazineWeight &weight, const TPageFit &fit, bool thumbnails, qint64 templateBytes);
// "About 12.3 MB"
QString ApkSizeText(qint64 bytes);
// What stores say to an APK of that size: empty within their limits, otherwise one text
// (the larger limit's, when both are passed).
QString ApkSizeWarning(qint64 bytes);

// ---- the signing key ----
struct TKeyChoice {
    bool storePasswordOpens = false;
    // The key named like the keystore file (its name without folder and extension, in lower
    // case) when it opens with the store password: it needs no choosing.
    QString fileNamedKey;
    // Otherwise the keys of the keystore to choose from.
    QStringList keys;
};
// Runs the key tool; throws QbError when the tool cannot run.
TKeyChoice ChooseKey(TKeyTool &tool, const QString &keystore, const QString &storePassword);

// 'field "value": message' lines, one per problem, for a terminal.
QString ProblemLines(const TBuildProblems &problems);
