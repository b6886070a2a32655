#include "uKeyTool.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Environment variables through which the tools receive passwords.
const QString kStorePassVar = QStringLiteral("QB_TOOL_STOREPASS");
const QString kKeyPassVar = QStringLiteral("QB_TOOL_KEYPASS");

QProcessEnvironment childEnvironment();

QProcessEnvironment passwordEnvironment(const QString &storePass, const QString &keyPass)
{
    QProcessEnvironment env = childEnvironment();
    env.insert(kStorePassVar, storePass);
    env.insert(kKeyPassVar, keyPass);
    return env;
}

QString runTool(const QString &toolPath, const QStringList &args, const QProcessEnvironment &env,
                int *exitCode = nullptr)
{
    int code = 0;
    QString output;
    RunCaptured(args, toolPath, code, output, env);
    if (exitCode)
        *exitCode = code;
    return output;
}

QStringList javaTool(const QString &jar, const QStringList &args)
{
    return JavaCommand() << jar << args;
}

QString escapeDnValue(const QString &value)
{
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Copies source into a fresh file beside target (QSaveFile) that is renamed over it: the old
// target stays until the new one is whole.
bool copyIntoPlace(const QString &source, const QString &target)
{
    QFile in(source);
    QSaveFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    return ok && out.commit();
}

// Replaces target by the complete file at temp: renamed when both lie on one file system,
// otherwise copied into place. temp is gone afterwards.
bool moveIntoPlace(const QString &temp, const QString &target)
{
    if (RenameOver(temp, target))
        return true;
    const bool ok = copyIntoPlace(temp, target);
    QFile::remove(temp);
    return ok;
}

// Children that get no password still must not inherit one that reached this process.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUILLBOX_STORE_PASSWORD"));
    env.remove(QStringLiteral("QUILLBOX_KEY_PASSWORD"));
    env.remove(kStorePassVar);
    env.remove(kKeyPassVar);
    return env;
}

// The signer's failure text without the Java stack frames, which tell the user nothing: what
// failed and every "Caused by" stay.
QString withoutStackFrames(const QString &output)
{
    static const QRegularExpression frame(QStringLiteral("^\\s+(at |\\.\\.\\. \\d+ more)"));
    QStringList kept;
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (!frame.match(line).hasMatch())
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

} // namespace

TKeyTool::TKeyTool()
    : fKeyRootPath(GetWorkFolder() + QStringLiteral("Keys/")), fToolPath(GetExeFolder() + QStringLiteral("Tools/"))
{
    // Keystores are open to offline password guessing once copied: only their owner may list
    // or read the folder, one made before included.
    const QString keys = ExcludeSlash(fKeyRootPath);
    QDir().mkpath(GetWorkFolder());
    QDir().mkdir(keys, kOwnerOnly | QFileDevice::ExeOwner);
    QFile::setPermissions(keys, kOwnerOnly | QFileDevice::ExeOwner);
}

QString TKeyTool::DistinguishedName() const
{
    const QStringList parts = {
        QStringLiteral("CN=") + escapeDnValue(FCreatorName),
        QStringLiteral("OU=") + escapeDnValue(FOrganizationalUnit),
        QStringLiteral("O=") + escapeDnValue(FOrganizational),
        QStringLiteral("L=") + escapeDnValue(FCityOrLocality),
        QStringLiteral("ST=") + escapeDnValue(FStateOrProvince),
        QStringLiteral("C=") + escapeDnValue(FCountryCode),
    };
    return parts.join(QStringLiteral(", "));
}

void TKeyTool::CreateKey()
{
    const QString alias = FileNameWithoutExt(FKeyPath).toLower();
    FKeyName = alias;
    const QString output =
        runTool(fToolPath,
                javaTool(QStringLiteral("KeyTool.jar"),
                         {"-genkey", "-v", "-keystore", FKeyPath, "-alias", alias, "-keyalg", "RSA", "-keysize", "2048",
                          "-validity", QString::number(FValidity * 365), "-keypass:env", kKeyPassVar, "-storepass:env",
                          kStorePassVar, "-dname", DistinguishedName()}),
                passwordEnvironment(FKeyPassword, FKeyPassword));
    // The key tool writes with the usual mode, readable by everyone; a keystore it wrote to,
    // new or not, is the owner's alone.
    if (QFileInfo::exists(FKeyPath))
        QFile::setPermissions(FKeyPath, kOwnerOnly);
    if (output.contains(QLatin1String("Exception")))
        throw QbError(output);
}

void TKeyTool::GetKeyList(const QString &name, const QString &password, QStringList *keys)
{
    if (!keys)
        return;
    const QString output =
        runTool(fToolPath,
                javaTool(QStringLiteral("KeyTool.jar"), {"-list", "-keystore", name, "-storepass:env", kStorePassVar}),
                passwordEnvironment(password, QString()));
    QStringList lines;
    SplitText(output, QStringLiteral("\n"), lines, QLatin1Char('\\'), QStringLiteral("\""));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0)
            keys->append(line.left(comma));
    }
}

bool TKeyTool::ValidateStorePassword(const QString &name, const QString &password)
{
    const QString output =
        runTool(fToolPath,
                javaTool(QStringLiteral("KeyTool.jar"), {"-list", "-keystore", name, "-storepass:env", kStorePassVar}),
                passwordEnvironment(password, QString()));
    return !output.contains(QLatin1String("Exception"));
}

bool TKeyTool::ValidateKeyPassword(const QString &name, const QString &password, const QString &key,
                                   const QString &keypass)
{
    const QString output = runTool(
        fToolPath,
        javaTool(QStringLiteral("KeyTool.jar"), {"-keypasswd", "-alias", key, "-keypass:env", kKeyPassVar, "-new:env",
                                                 kKeyPassVar, "-storepass:env", kStorePassVar, "-keystore", name}),
        passwordEnvironment(password, keypass));
    return !output.contains(QLatin1String("Exception"));
}

TJarSigner::TJarSigner(const QString &toolPath)
    : fToolPath(toolPath.isEmpty() ? GetExeFolder() + QStringLiteral("Tools/") : IncludeSlash(toolPath))
{
}

void TJarSigner::signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
                             const QString &keyPassword, const QString &apkFile, const QString &destApk)
{
    if (!QFileInfo::exists(apkFile))
        throw QbError(QStringLiteral("File \"%1\" not exists.").arg(apkFile));

    // Android refuses an APK of target API 30 or later whose resource table is not 4-byte
    // aligned, and a v2/v3 signature covers the whole file, so the aligner runs first and
    // nothing may touch the file after the signer: without the aligner there is no APK.
    const QString zipalign = fToolPath + QStringLiteral("zipalign");
    if (!QFileInfo::exists(zipalign))
        throw QbError(Msg(128, apkFile, QStringLiteral("%1 is missing.").arg(zipalign)));
    // The aligner and the signer write into a fresh folder of our private temporary folder,
    // where no one else can plant a link at their output names (beside the destination, in a
    // shared folder, a fixed name could); the signed file then replaces the destination whole.
    // The guard removes the folder, or the next start does when the build is killed.
    const TLeftoverGuard work(GetTempFolder(), QStringLiteral("sign"));
    if (!QDir().mkdir(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw QbError(Msg(128, apkFile, QStringLiteral("The folder %1 cannot be created.").arg(work.path())));
    const QString aligned = work.path() + QStringLiteral("/aligned.apk");
    const QString temp = work.path() + QStringLiteral("/signed.apk");
    int code = 0;
    QString output = runTool(fToolPath, {zipalign, "-f", "-v", "4", apkFile, aligned}, childEnvironment(), &code);
    // Older aligners spell their verdict "succesful"; both spellings count.
    const bool verified = output.contains(QLatin1String("succesful")) || output.contains(QLatin1String("successful"));
    if (code != 0 || !verified || !QFileInfo::exists(aligned))
        throw QbError(Msg(128, apkFile, output));

    // No v4 signature: the signer would write it to a file beside the APK (for installs streamed
    // from a computer), which the build does not keep, after one more hash over the whole APK.
    output = runTool(fToolPath,
                     javaTool(QStringLiteral("apksigner.jar"),
                              {"sign", "--ks", storeFile, "--ks-key-alias", keyName, "--ks-pass",
                               QStringLiteral("env:") + kStorePassVar, "--key-pass",
                               QStringLiteral("env:") + kKeyPassVar, "--v1-signing-enabled", "true",
                               "--v2-signing-enabled", "true", "--v3-signing-enabled", "true",
                               "--v4-signing-enabled", "false", "--out", temp, aligned}),
                     passwordEnvironment(storePassword, keyPassword), &code);
    if (code != 0 || output.contains(QLatin1String("Exception")) || !QFileInfo::exists(temp))
        throw QbError(output.trimmed().isEmpty() ? QStringLiteral("apksigner failed (exit code %1)").arg(code)
                                                 : withoutStackFrames(output));
    // The last moment a cancel can keep the destination as it was: the signed file replaces it
    // next.
    CheckCancelled();
    if (!moveIntoPlace(temp, destApk))
        throw QbError(output.trimmed().isEmpty() ? QStringLiteral("apksigner failed (exit code %1)").arg(code)
                                                 : withoutStackFrames(output));
    QFile::remove(apkFile);
}

void TJarSigner::signBundleFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
                                const QString &keyPassword, const QString &bundleFile, const QString &destBundle)
{
    if (!QFileInfo::exists(bundleFile))
        throw QbError(QStringLiteral("File \"%1\" not exists.").arg(bundleFile));
    int code = 0;
    const QString output = runTool(
        fToolPath,
        javaTool(QStringLiteral("JarSigner.jar"), {"-verbose", "-keystore", storeFile, "-storepass:env", kStorePassVar,
                                                   "-keypass:env", kKeyPassVar, bundleFile, keyName}),
        passwordEnvironment(storePassword, keyPassword), &code);
    if (output.contains(QLatin1String("Exception")) || output.contains(QLatin1String("jarsigner")) || code != 0)
        throw QbError(output);
    CheckCancelled();
    if (!moveIntoPlace(bundleFile, destBundle))
        throw QbError(Msg(127, bundleFile, destBundle, errno));
}
