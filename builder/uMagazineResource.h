// The app templates under the program folder's Resources/: a ready-made Android application
// as the loose files of an unpacked APK, whose code file lies RC4-enciphered on disk.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct TClassesInfo {
    qint32 INFO_INDEX = 0;
    QString INFO_MD5; // digest of the enciphered file as stored, 32 lower-case hex digits
    QString INFO_FILE; // relative to the template folder
};
using TClassesInfoList = std::vector<TClassesInfo>;

class TAppResource
{
public:
    // folder: the template folder's name; resourceRoot: the folder holding the templates and
    // the cipher key file (the program folder's Resources/ by default).
    explicit TAppResource(const QString &folder, const QString &resourceRoot = QString());
    virtual ~TAppResource() = default;
    TAppResource(const TAppResource &) = delete;
    TAppResource &operator=(const TAppResource &) = delete;

    QString getRootPath() const;
    // A new build-folder name: the template folder name and ten random digits from 1 to 8.
    QString BookFolder() const;
    // The first code-file entry with that number; info is left as it was when there is none.
    void GetClassesInfo(qint32 number, TClassesInfo &info) const;
    // True when the stored code file exists and its MD5 digest is the expected one.
    bool ValidateClasses(qint32 index) const;
    // Copies res/drawable, res/raw, res/layout, lib, resources.arsc, the deciphered code file
    // (as classes.dex), AndroidManifest.xml and the optional assembly-descriptor.xml into
    // destPath; false at the first failure, leaving what was copied.
    bool CopyResources(const QString &destPath, qint32 index) const;
    // Deciphers (or enciphers: RC4 is symmetric) source into target with the template key.
    bool DecryptFile(const QString &source, const QString &target) const;

    qint32 PackageIndex() const { return fPackageIndex; }
    qint32 AppIndex() const { return fAppIndex; }
    qint32 ShowIndex() const { return fShowIndex; }
    qint32 VersionNameIndex() const { return fVersionNameIndex; }
    qint32 VersionCodePosition() const { return fVersionCodePosition; }

    // The file beside the templates that holds the cipher key.
    static constexpr const char *kKeyFileName = "template.key";

protected:
    // One code file, "classes_reg.dex" as number 1, with its digest, and the manifest numbers.
    void SetTemplate(const char *classesMd5, qint32 packageIndex, qint32 versionNameIndex, qint32 appIndex,
                     qint32 showIndex, qint32 versionCodePosition);

    QString fResourceRoot;
    QString fBookFolder;
    TClassesInfoList fClasses;
    qint32 fPackageIndex = 0;
    qint32 fAppIndex = 0;
    qint32 fShowIndex = 0;
    qint32 fVersionNameIndex = 0;
    qint32 fVersionCodePosition = 0;
};

// The app without ads.
class TZodeZevizeraResource : public TAppResource
{
public:
    explicit TZodeZevizeraResource(const QString &resourceRoot = QString());
};

// The app with AdMob banners.
class TZodeZevizeraAdMobResource : public TAppResource
{
public:
    explicit TZodeZevizeraAdMobResource(const QString &resourceRoot = QString());
};
