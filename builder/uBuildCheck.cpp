/*
 * Checks what the user enters for a magazine build, estimates the size of the resulting app and
 * finds the signing key. The check functions share one pattern: each fills a local TProblemList by
 * running its tests in order of importance and hands back the list, so an empty list means that
 * nothing was found. The size estimate runs in two stages: WeighMagazine reads the files, and
 * ExpectedApkBytes turns that weight, a fit and the result of TemplateBytes into a number.
 * OutputProblems likewise needs the list that MagazineInputs gathers. Nothing is kept between
 * calls, but many answers depend on the files on disk at that moment.
 */
#include "uBuildCheck.h"

#include "uEmbeddedInfo.h"
#include "uGlobal.h"
#include "uKeyTool.h"
#include "uLanguage.h"
#include "uMagazineResource.h"
#include "uPublish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sys/stat.h>

namespace {

// Message-table entries of the rules beyond the wizard's own.
enum : int {
    // These numbers select entries of the message table through Msg, so a constant and its entry
    // must change together. Most are single texts, but kMsgFieldNames is the first of a run of
    // entries.
    kMsgPrefixPartStart = 256,
    kMsgPrefixCharacters = 257,
    kMsgNameStart = 258,
    kMsgNameCharacters = 259,
    kMsgPackageTooLong = 260,
    kMsgVersionCode = 261,
    kMsgMagazineNameTooLong = 262,
    kMsgFileNameTooLong = 263,
    kMsgPathTooLong = 264,
    kMsgMissingPageFiles = 265,
    kMsgMissingPageLine = 266,
    kMsgOutputIsInput = 267,
    kMsgApkIsBundle = 268,
    kMsgAndMore = 248,
    // What an input is: the picture of page N, ...
    kMsgRolePicture = 274,
    kMsgRolePdf = 275,
    kMsgRoleSound = 276,
    kMsgRoleMedia = 277,
    kMsgRoleCover = 278,
    kMsgRoleLoadingIcon = 279,
    kMsgRoleApplicationIcon = 280,
    kMsgRoleThumbnailIcon = 281,
    // The names of the fields, in the order of TBuildField.
    kMsgFieldNames = 282,
    kMsgApkSize = 321,
    kMsgOverApkLimit = 322,
    kMsgOverBaseModuleLimit = 323,
};

// A thumbnail of 240 x 300 pixels at the build's JPEG quality weighs about this for a printed
// page (a grainy photograph takes nearly twice as much).
constexpr qint64 kThumbnailBytes = 12 * 1024;
// JPEG at quality 85 takes about 2.5 bits a pixel for a printed page; a fitted JPEG never
// takes more per pixel than its source did.
constexpr double kFittedBytesPerPixel = 0.32;
// What the zip adds for each entry (local header, central directory).
constexpr qint64 kZipEntryBytes = 120;

// False for an empty path and for a folder as well as for a missing file, so callers may test for
// emptiness first just to give a more exact message.
bool IsFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Compares ranges instead of asking QChar::isLetter, which would also accept letters such as é
// that a package name may not hold.
bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Collects problems in the order they are found, at most one per field: the first one found
// is the one the wizard shows.
class TProblemList
{
public:
    // A linear search is enough here, since the list holds at most one entry per field.
    bool has(TBuildField field) const
    {
        for (const TBuildProblem &p : fProblems)
            if (p.field == field)
                return true;
        return false;
    }
    // The order of the calls is the priority of the rules: once a field has a problem, later ones
    // for it are dropped. An empty path fails both the "is empty" and the "is a file" test, yet
    // only the first is reported. The message is filled in only for a problem that is kept, though
    // the caller's arguments are evaluated either way.
    template <typename... A> void add(bool problem, TBuildField field, int message, const A &...args)
    {
        if (problem && !has(field))
            fProblems.append({field, message, Msg(message, args...)});
    }
    // The value a field holds, shown beside its problem (never a password's).
    void value(TBuildField field, const QString &text) { fValues.append({field, text}); }
    // Joins the values to the problems only now, so value() may be called before or after add(). A
    // field without a problem leaves its value unused, and a field without a value keeps an empty
    // one. The work is done on a copy, which leaves the collected problems as they were.
    TBuildProblems list() const
    {
        TBuildProblems problems = fProblems;
        for (TBuildProblem &problem : problems)
            for (const auto &[field, text] : fValues)
                if (field == problem.field)
                    problem.value = text;
        return problems;
    }

private:
    TBuildProblems fProblems;
    QList<std::pair<TBuildField, QString>> fValues;
};

// Where a file that may not exist yet would be: its folder's real path and its name.
QString PlaceOf(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath follows links but answers an empty string for a folder that does not
    // exist. In that case the cleaned absolute path has to serve, with no links resolved.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

} // namespace

// BuildFieldName adds the enumerator to kMsgFieldNames, so Cover, the last field, has entry 282 +
// 21 = 303. A field inserted before Cover breaks this assertion, but swapping two fields does not,
// so the table's order must then be adapted by hand.
static_assert(int(TBuildField::Cover) == 21, "one name per field in the message table");

QString BuildFieldName(TBuildField field)
{
    return Msg(kMsgFieldNames + int(field));
}

// ---------------------------------------------------------------------------------------------
// Text tests

bool IsValidPathText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // The codes refused besides control characters are the double quote (34), asterisk (42),
        // less-than (60), greater-than (62), question mark (63) and vertical bar (124).
        const char16_t code = c.unicode();
        // Characters beyond ASCII are kept: folder and magazine names in any language reach
        // the file system and the tools as UTF-8.
        if (code < 32 || code == 34 || code == 42 || code == 60 || code == 62 || code == 63 || code == 124)
            return false;
    }
    return true;
}

bool IsValidPackagePrefix(const QString &text)
{
    // Exactly two points, neither at an end nor side by side, leave three parts that are not
    // empty: "com.example.books" passes, "com.books" and "com..books" fail. Which characters the
    // parts hold is left to IdentityProblems.
    return text.contains(QLatin1Char('.')) && !text.startsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('.'))
           && !text.contains(QStringLiteral("..")) && text.count(QLatin1Char('.')) == 2;
}

bool HasDigit(const QString &text)
{
    for (QChar c : text)
        if (IsAsciiDigit(c))
            return true;
    return false;
}

bool StartsWithDigit(const QString &text)
{
    return !text.isEmpty() && IsAsciiDigit(text.front());
}

// ---------------------------------------------------------------------------------------------
// The wizard's pages

TBuildProblems IconProblems(const TIconInputs &icons)
{
    TProblemList p;
    p.value(TBuildField::LoadingIcon, icons.loading);
    p.value(TBuildField::ApplicationIcon, icons.application);
    p.value(TBuildField::ThumbnailIcon, icons.thumbnail);
    // For each icon the emptiness test must come before the file test, because an empty path fails
    // both and the first message wins.
    p.add(icons.loading.isEmpty(), TBuildField::LoadingIcon, 108);
    p.add(!IsFile(icons.loading), TBuildField::LoadingIcon, 111);
    p.add(icons.application.isEmpty(), TBuildField::ApplicationIcon, 109);
    p.add(!IsFile(icons.application), TBuildField::ApplicationIcon, 112);
    // The thumbnail icon is judged only when it will be used, so a stale path does not block a
    // build without thumbnails.
    if (icons.createThumbnail == 1) {
        p.add(icons.thumbnail.isEmpty(), TBuildField::ThumbnailIcon, 110);
        p.add(!IsFile(icons.thumbnail), TBuildField::ThumbnailIcon, 113);
    }
    return p.list();
}

TIconInputs DefaultIcons()
{
    // The template without ads: the one with ads has the same pictures.
    const QString drawable = GetExeFolder() + QStringLiteral("Resources/ZodeZevizera/res/drawable/");
    // createThumbnail is not given and stays 0, so IconProblems does not check the thumbnail path
    // filled in here.
    return {drawable + QStringLiteral("load.png"), drawable + QStringLiteral("icon.png"),
            drawable + QStringLiteral("thumbnail.png")};
}

// Tests only that the file is there and that a password was entered. Whether the password opens
// the keystore is found out by ChooseKey, which has to run the key tool.
TBuildProblems KeystoreProblems(const QString &keystore, const QString &password)
{
    TProblemList p;
    p.value(TBuildField::Keystore, keystore);
    p.add(keystore.isEmpty(), TBuildField::Keystore, 36);
    p.add(!IsFile(keystore), TBuildField::Keystore, 37);
    p.add(password.isEmpty(), TBuildField::StorePassword, 39);
    return p.list();
}

TBuildProblems KeyProblems(const QString &key, const QString &keyPassword)
{
    TProblemList p;
    // A missing password is named before a missing key: the key list may still be filling.
    p.add(keyPassword.isEmpty(), TBuildField::KeyPassword, 42);
    p.add(key.isEmpty(), TBuildField::Key, 49);
    return p.list();
}

TBuildProblems NewKeystoreProblems(const TNewKeystoreInputs &keystore)
{
    TProblemList p;
    p.add(keystore.path.isEmpty(), TBuildField::NewKeystore, 36);
    // The opposite of KeystoreProblems: here the path must still be free. A folder of that name
    // counts as taken too.
    p.add(QFileInfo::exists(keystore.path), TBuildField::NewKeystore, 38);
    p.add(keystore.password.isEmpty(), TBuildField::NewPassword, 39);
    p.add(keystore.password.size() < kMinPasswordLength, TBuildField::NewPassword, 40);
    p.add(keystore.password != keystore.confirmation, TBuildField::NewConfirm, 41);
    bool isNumber = false;
    // toInt answers 0 and clears isNumber for text that is no whole number, so "abc" and "25.5"
    // get message 47, as does "24". Blanks around the number are accepted: " 30 " is 30 years.
    const int years = keystore.validity.trimmed().toInt(&isNumber);
    p.add(keystore.validity.isEmpty(), TBuildField::Validity, 46);
    p.add(!isNumber || years < kMinValidityYears, TBuildField::Validity, 47);
    bool someName = false;
    // One filled name field is enough; which one does not matter.
    for (const QString &name : keystore.names)
        someName = someName || !name.isEmpty();
    p.add(!someName, TBuildField::OwnerName, 48);
    return p.list();
}

QString ManifestPackageName(const QString &packagePrefix, const QString &packageName)
{
    // Blanks are removed from the prefix only. IdentityProblems refuses a prefix with blanks, but
    // it still builds the full name from such a prefix for the length test.
    QString prefix = packagePrefix;
    prefix.remove(QLatin1Char(' '));
    return prefix + QLatin1Char('.') + packageName;
}

TBuildProblems IdentityProblems(const TIdentityInputs &identity)
{
    const QChar blank = QLatin1Char(' ');
    const QString &prefix = identity.packagePrefix;
    const QString &name = identity.packageName;
    // The APK and the bundle go through the same path rules in the loops below, each reported
    // under its own field.
    const std::pair<TBuildField, QString> outputs[] = {{TBuildField::Destination, identity.destination},
                                                       {TBuildField::Bundle, identity.bundle}};
    TProblemList p;
    for (const auto &[field, path] : outputs)
        p.value(field, path);
    p.value(TBuildField::MagazineName, identity.magazineName);
    p.value(TBuildField::PackagePrefix, prefix);
    p.value(TBuildField::PackageName, name);
    p.value(TBuildField::VersionCode, QString::number(identity.versionCode));
    p.value(TBuildField::VersionName, identity.versionName);
    p.value(TBuildField::PublisherId, identity.publisherId);
    // The wizard's rules, in the order of its information line.
    p.add(identity.destination.isEmpty() && identity.bundle.isEmpty(), TBuildField::Destination, 44);
    // An empty path is skipped since IsValidPathText refuses empty text, while one of the two
    // outputs may be left out.
    for (const auto &[field, path] : outputs)
        p.add(!path.isEmpty() && !IsValidPathText(path), field, 138);
    p.add(identity.magazineName.isEmpty(), TBuildField::MagazineName, 114);
    p.add(prefix.isEmpty(), TBuildField::PackagePrefix, 92);
    p.add(prefix.contains(blank), TBuildField::PackagePrefix, 90);
    p.add(!IsValidPackagePrefix(prefix), TBuildField::PackagePrefix, 91);
    p.add(HasDigit(prefix), TBuildField::PackagePrefix, 107);
    p.add(name.isEmpty(), TBuildField::PackageName, 115);
    p.add(name.contains(blank), TBuildField::PackageName, 90);
    p.add(StartsWithDigit(name), TBuildField::PackageName, 118);
    p.add(identity.versionName.isEmpty(), TBuildField::VersionName, 82);
    p.add(identity.withAds && identity.publisherId.isEmpty(), TBuildField::PublisherId, 78);

    // What Android requires of a package name: parts that start with a letter and hold only
    // ASCII letters, digits and underscores.
    for (const QString &part : prefix.split(QLatin1Char('.'))) {
        p.add(part.isEmpty() || !IsAsciiLetter(part.front()), TBuildField::PackagePrefix, kMsgPrefixPartStart);
        // Digits are not in the accepted set, unlike for the name below; a prefix with a digit
        // already carries message 107 from the HasDigit test.
        for (QChar c : part)
            p.add(!IsAsciiLetter(c) && c != QLatin1Char('_'), TBuildField::PackagePrefix, kMsgPrefixCharacters);
    }
    p.add(name.isEmpty() || !IsAsciiLetter(name.front()), TBuildField::PackageName, kMsgNameStart);
    for (QChar c : name)
        p.add(!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != QLatin1Char('_'), TBuildField::PackageName,
              kMsgNameCharacters);
    const QString package = ManifestPackageName(prefix, name);
    // The length is that of prefix, point and name together, but the problem belongs to the
    // package name, so it shows only if the name itself has no earlier problem.
    p.add(package.size() > kMaxPackageNameLength, TBuildField::PackageName, kMsgPackageTooLong, package,
          kMaxPackageNameLength);
    p.add(identity.versionCode < 1 || identity.versionCode > kMaxVersionCode, TBuildField::VersionCode,
          kMsgVersionCode, kMaxVersionCode);

    // What the file system allows: the wizard names the APK after the magazine.
    const int nameBytes = int((StripFileNameChars(identity.magazineName) + QStringLiteral(".apk")).toUtf8().size());
    p.add(nameBytes > kMaxOutputNameBytes, TBuildField::MagazineName, kMsgMagazineNameTooLong, kMaxOutputNameBytes,
          nameBytes);
    for (const auto &[field, path] : outputs) {
        if (path.isEmpty())
            continue;
        p.add(FileNamePart(path).toUtf8().size() > kMaxOutputNameBytes, field, kMsgFileNameTooLong, path,
              kMaxOutputNameBytes);
        // A relative path is measured after it is made absolute, so its length depends on the
        // current folder.
        p.add(QFileInfo(path).absoluteFilePath().toUtf8().size() > kMaxPathBytes, field, kMsgPathTooLong, path,
              kMaxPathBytes);
    }
    return p.list();
}

// ---------------------------------------------------------------------------------------------
// Pages

QStringList MissingPageFiles(const TImageInfoList &pages)
{
    // Pages are numbered from 1 for the reader. A page shipped as PDF can add two lines, one for
    // its picture and one for its PDF.
    QStringList missing;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TImageInfo &page = *pages[i];
        const int number = int(i) + 1;
        if (page.pictureMissing())
            missing << Msg(kMsgMissingPageLine, number, page.resourceImage());
        // A page of a PDF shipped whole needs the PDF as well.
        if (page.resourceType() != kPageFromImage && !IsFile(page.resourceFile()))
            missing << Msg(kMsgMissingPageLine, number, page.resourceFile());
    }
    return missing;
}

TBuildProblems PageProblems(const TImageInfoList &pages, int maxListed)
{
    QStringList missing = MissingPageFiles(pages);
    if (missing.isEmpty())
        return {};
    // With 13 missing lines and a limit of 10, the first 10 stay and a last line tells of 3 more.
    // The number must be taken before the list is cut.
    if (missing.size() > maxListed) {
        const int more = int(missing.size()) - maxListed;
        missing = missing.mid(0, maxListed);
        missing << Msg(kMsgAndMore, more);
    }
    // All missing files form one problem whose text has several lines; ProblemLines indents the
    // later ones.
    return {{TBuildField::Pages, kMsgMissingPageFiles, Msg(kMsgMissingPageFiles, missing.join(QLatin1Char('\n')))}};
}

TBuildProblems CoverProblems(bool addCover, const QString &coverPicture)
{
    TProblemList p;
    p.value(TBuildField::Cover, coverPicture);
    // With a cover wanted, an empty path is a problem as well, because IsFile refuses it. Without
    // a cover the path is not looked at.
    p.add(addCover && !IsFile(coverPicture), TBuildField::Cover, 93, coverPicture);
    return p.list();
}

// ---------------------------------------------------------------------------------------------
// The size of the app

TMagazineWeight WeighMagazine(const TImageInfoList &pages, const QString &coverPicture)
{
    TMagazineWeight weight;
    QStringList counted; // a PDF and a medium used twice are in the app once each
    // Paths are compared as text. A missing file is remembered but weighs nothing, so the estimate
    // works for a project with missing files, which MissingPageFiles and CoverProblems report.
    auto add = [&](const QString &path) {
        if (path.trimmed().isEmpty() || counted.contains(path))
            return;
        counted << path;
        const QFileInfo info(path);
        if (info.isFile())
            weight.otherBytes += info.size() + kZipEntryBytes;
    };
    for (const TImageInfo *page : pages) {
        ++weight.pages;
        // Page pictures bypass the shared list: each page adds its own header even when two pages
        // use the same picture, since ExpectedApkBytes judges them page by page.
        if (page->resourceType() == kPageFromImage)
            weight.pictures.append(ReadPictureHeader(page->resourceImage()));
        else
            add(page->resourceFile());
        add(page->audioFile());
        const TEmbeddedInfos &objects = page->embeddedInfos();
        // Deleted objects are left out of the weight, whereas MagazineInputs still lists their
        // media.
        for (int k = 0; k < objects.Count(); ++k)
            if (const TEmbeddedInfo *o = objects.getEmbeddedInfo(k); o && !o->isDelete())
                for (const QString &media : MediaSources(*o))
                    add(media);
    }
    add(coverPicture);
    return weight;
}

qint64 TemplateBytes(int bookType, const QString &resourceRoot)
{
    std::unique_ptr<TAppResource> resource;
    // Every book type other than the one with ads is weighed with the plain template.
    if (bookType == TPublish::kBookWithAdMob)
        resource = std::make_unique<TZodeZevizeraAdMobResource>(resourceRoot);
    else
        resource = std::make_unique<TZodeZevizeraResource>(resourceRoot);
    QStringList files;
    ListFilesRecursive(resource->getRootPath(), &files);
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size() + kZipEntryBytes;
    return bytes;
}

qint64 ExpectedApkBytes(const TMagazineWeight &weight, const TPageFit &fit, bool thumbnails, qint64 templateBytes)
{
    qint64 bytes = templateBytes + weight.otherBytes;
    for (const TPictureHeader &picture : weight.pictures) {
        bytes += kZipEntryBytes;
        // A picture that the fit leaves alone counts with its exact size; only the others are
        // estimated.
        if (KeepsPictureBytes(picture, fit)) {
            bytes += picture.bytes;
            continue;
        }
        const QSize fitted = FittedPictureSize(picture.size, fit);
        const double pixels = double(fitted.width()) * fitted.height();
        // A source that is no JPEG gives no useful rate, so 1e9 stands in as a value that std::min
        // will not choose. For 1000 x 1400 fitted pixels at the default quality the estimate is
        // 1,400,000 x 0.32 = 448,000 bytes; a JPEG source with 0.2 bytes a pixel lowers it to
        // 280,000.
        const double sourcePerPixel =
            picture.jpeg ? double(picture.bytes) / (double(picture.size.width()) * picture.size.height()) : 1e9;
        // Quality above the default takes more: about twice the bytes at 95 as at 85.
        const double quality = std::pow(2.0, (fit.jpegQuality - kDefaultPageJpegQuality) / 10.0);
        bytes += qint64(pixels * std::min(sourcePerPixel, kFittedBytesPerPixel * quality));
    }
    // One thumbnail for each page, PDF pages included: 50 pages add 50 x (12,288 + 120) = 620,400
    // bytes.
    if (thumbnails)
        bytes += weight.pages * (kThumbnailBytes + kZipEntryBytes);
    return bytes;
}

QString ApkSizeText(qint64 bytes)
{
    // A megabyte is 1024 x 1024 bytes here, as in the store limits, so the text and the warning
    // agree.
    return Msg(kMsgApkSize, QString::number(double(bytes) / (1024 * 1024), 'f', 1));
}

QString ApkSizeWarning(qint64 bytes)
{
    // The larger limit must be tested first, or an app above both would get the text of the
    // smaller one. A size exactly at a limit gives no warning.
    if (bytes > kStoreBaseModuleLimit)
        return Msg(kMsgOverBaseModuleLimit, kStoreBaseModuleLimit / (1024 * 1024));
    if (bytes > kStoreApkLimit)
        return Msg(kMsgOverApkLimit, kStoreApkLimit / (1024 * 1024));
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Outputs against inputs

QList<TBuildInput> MagazineInputs(const TImageInfoList &pages, const QString &coverPicture, const TIconInputs &icons)
{
    QList<TBuildInput> inputs;
    // Nothing is filtered out as a duplicate: a file used twice appears once per use with its own
    // role, and OutputProblems names the first role that matches.
    auto add = [&inputs](const QString &path, const QString &role) {
        if (!path.trimmed().isEmpty())
            inputs.append({path, role});
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        const TImageInfo &page = *pages[i];
        const int number = int(i) + 1;
        add(page.resourceImage(), Msg(kMsgRolePicture, number));
        if (page.resourceType() != kPageFromImage)
            add(page.resourceFile(), Msg(kMsgRolePdf, number));
        add(page.audioFile(), Msg(kMsgRoleSound, number));
        const TEmbeddedInfos &objects = page.embeddedInfos();
        // Media of deleted objects are listed too, so an output may not replace them either.
        for (int k = 0; k < objects.Count(); ++k)
            if (const TEmbeddedInfo *o = objects.getEmbeddedInfo(k))
                for (const QString &media : MediaSources(*o))
                    add(media, Msg(kMsgRoleMedia, number));
    }
    add(coverPicture, Msg(kMsgRoleCover));
    add(icons.loading, Msg(kMsgRoleLoadingIcon));
    add(icons.application, Msg(kMsgRoleApplicationIcon));
    add(icons.thumbnail, Msg(kMsgRoleThumbnailIcon));
    return inputs;
}

bool IsSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {};
    struct stat sb {};
    // stat follows links, and device and inode together identify a file, so hard links and
    // different spellings of a path are recognised. If either path cannot be read this way, the
    // places are compared instead, which catches two outputs that are yet to be written.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return PlaceOf(a) == PlaceOf(b);
}

TBuildProblems OutputProblems(const QString &destination, const QString &bundle, const QList<TBuildInput> &inputs)
{
    TProblemList p;
    const std::pair<TBuildField, QString> outputs[] = {{TBuildField::Destination, destination},
                                                       {TBuildField::Bundle, bundle}};
    // An output that is not asked for is skipped. The final test needs no such check because
    // IsSameFile answers false for an empty path.
    for (const auto &[field, output] : outputs) {
        if (output.isEmpty())
            continue;
        for (const TBuildInput &input : inputs)
            p.add(IsSameFile(output, input.path), field, kMsgOutputIsInput, output, input.role);
    }
    // Comes last, so a bundle that would replace an input is reported for that and not for sharing
    // the APK's path.
    p.add(IsSameFile(destination, bundle), TBuildField::Bundle, kMsgApkIsBundle, bundle);
    return p.list();
}

// ---------------------------------------------------------------------------------------------
// The signing key

TKeyChoice ChooseKey(TKeyTool &tool, const QString &keystore, const QString &storePassword)
{
    TKeyChoice choice;
    choice.storePasswordOpens = tool.ValidateStorePassword(keystore, storePassword);
    // With a wrong store password both the key name and the list stay empty; callers must look at
    // storePasswordOpens before reading an empty list as a keystore without keys.
    if (!choice.storePasswordOpens)
        return choice;
    const QString alias = FileNameWithoutExt(keystore).toLower();
    // For "/keys/MyMag.jks" the alias tried is "mymag", with the store password also used as the
    // key's password. The keys are listed only if that fails, so at most one of fileNamedKey and
    // keys is filled.
    if (tool.ValidateKeyPassword(keystore, storePassword, alias, storePassword))
        choice.fileNamedKey = alias;
    else
        tool.GetKeyList(keystore, storePassword, &choice.keys);
    return choice;
}

QString ProblemLines(const TBuildProblems &problems)
{
    QStringList lines;
    for (const TBuildProblem &problem : problems) {
        QString line = BuildFieldName(problem.field);
        // Problems with passwords carry no value, because the check functions never register one
        // for those fields, so such a line shows just the field and the message.
        if (!problem.value.isEmpty())
            line += QStringLiteral(" \"%1\"").arg(problem.value);
        lines << line + QStringLiteral(": ") + QString(problem.text).replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    }
    return lines.join(QLatin1Char('\n'));
}
