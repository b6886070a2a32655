// Keystores and signing through the Java tools in Tools/ (KeyTool.jar, JarSigner.jar,
// apksigner.jar) and the aligner Tools/zipalign. Passwords travel to the tools only
// through the child's environment, never on its command line.
#pragma once

#include <QString>
#include <QStringList>

class TKeyTool
{
public:
    // Creates the work folder's Keys/ folder; validity starts at 25 years.
    TKeyTool();

    // Creates the keystore KeyPath with one 2048-bit RSA key whose alias is the keystore's
    // file name without folder and extension, in lower case (it becomes KeyName). Store and
    // key share KeyPassword. Throws QbError with the tool's output on failure.
    void CreateKey();
    // Appends the alias of every entry of the keystore; nothing when keys is null.
    void GetKeyList(const QString &name, const QString &password, QStringList *keys);
    bool ValidateStorePassword(const QString &name, const QString &password);
    bool ValidateKeyPassword(const QString &name, const QString &password, const QString &key, const QString &keypass);

    // The distinguished name of a new key: the six parts joined by commas, with commas, plus
    // signs, quotes and backslashes in the values escaped.
    QString DistinguishedName() const;

    QString KeyRootPath() const { return fKeyRootPath; }
    QString ToolPath() const { return fToolPath; }
    QString KeyPath() const { return FKeyPath; }
    void setKeyPath(const QString &v) { FKeyPath = v; }
    QString Organizational() const { return FOrganizational; }
    void setOrganizational(const QString &v) { FOrganizational = v; }
    QString OrganizationalUnit() const { return FOrganizationalUnit; }
    void setOrganizationalUnit(const QString &v) { FOrganizationalUnit = v; }
    QString CityOrLocality() const { return FCityOrLocality; }
    void setCityOrLocality(const QString &v) { FCityOrLocality = v; }
    qint32 Validity() const { return FValidity; }
    void setValidity(qint32 v) { FValidity = v; }
    QString StateOrProvince() const { return FStateOrProvince; }
    void setStateOrProvince(const QString &v) { FStateOrProvince = v; }
    QString CreatorName() const { return FCreatorName; }
    void setCreatorName(const QString &v) { FCreatorName = v; }
    QString KeyPassword() const { return FKeyPassword; }
    void setKeyPassword(const QString &v) { FKeyPassword = v; }
    QString CountryCode() const { return FCountryCode; }
    void setCountryCode(const QString &v) { FCountryCode = v; }
    QString KeyName() const { return FKeyName; }
    void setKeyName(const QString &v) { FKeyName = v; }

private:
    QString fKeyRootPath;
    QString fToolPath;
    QString FKeyPath;
    QString FOrganizational;
    QString FOrganizationalUnit;
    QString FCityOrLocality;
    qint32 FValidity = 25;
    QString FStateOrProvince;
    QString FCreatorName;
    QString FKeyPassword;
    QString FCountryCode;
    QString FKeyName;
};

class TJarSigner
{
public:
    // toolPath: the folder of JarSigner.jar and the optional zipalign; the program's Tools/ by default.
    explicit TJarSigner(const QString &toolPath = QString());

    // Aligns apkFile with Tools/zipalign, then signs the aligned copy with the v1, v2 and v3
    // schemes by Tools/apksigner.jar into destApk, and deletes apkFile. destApk is replaced only
    // by a complete file: a failure leaves an existing destApk as it was and apkFile in place.
    // Throws QbError: message 128 (aligner missing or failing) or the signer's output.
    void signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
                     const QString &keyPassword, const QString &apkFile, const QString &destApk);
    // Signs an app bundle with a jar signature (SHA-256 with RSA) by Tools/JarSigner.jar, as
    // stores expect of an upload, and moves it to destBundle (same file system). Throws QbError
    // with the signer's output, or message 127 when the move fails.
    void signBundleFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
                        const QString &keyPassword, const QString &bundleFile, const QString &destBundle);

private:
    QString fToolPath;
};
