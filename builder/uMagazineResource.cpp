/*
 * Fills a build folder with the files of one app template: resource folders, the resource table,
 * the manifest and the deciphered classes. The subclasses only pick the template's folder and hand
 * its numbers to SetTemplate, which must run before ValidateClasses or CopyResources can find a
 * classes entry. Both look that entry up by number through GetClassesInfo and read below
 * getRootPath, while the cipher key lies one level higher, in the resource root that the templates
 * share.
 */
#include "uMagazineResource.h"

#include "uCipher.h"
#include "uGlobal.h"
#include "uTemplateNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// A file-to-file copy that replaces an existing target.
bool copyOver(const QString &source, const QString &target)
{
    // QFile::copy refuses to overwrite, so the old target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

} // namespace

TAppResource::TAppResource(const QString &folder, const QString &resourceRoot)
    : fResourceRoot(resourceRoot.isEmpty() ? GetExeFolder() + QStringLiteral("Resources/") : IncludeSlash(resourceRoot)),
      fBookFolder(folder)
{
}

QString TAppResource::getRootPath() const
{
    return IncludeSlash(fResourceRoot + fBookFolder);
}

// Appends ten random digits from 1 to 8 (bounded(8) gives 0 to 7), so two calls give different
// names. Paths to the template must therefore come from getRootPath, which uses the plain folder
// name.
QString TAppResource::BookFolder() const
{
    QString name = fBookFolder;
    for (int i = 0; i < 10; ++i)
        name += QChar(u'1' + QRandomGenerator::global()->bounded(8));
    return name;
}

// Leaves info untouched when no entry has the number: callers pass a fresh one and take an empty
// INFO_FILE as not found.
void TAppResource::GetClassesInfo(qint32 number, TClassesInfo &info) const
{
    for (const TClassesInfo &c : fClasses) {
        if (c.INFO_INDEX == number) {
            info = c;
            return;
        }
    }
}

bool TAppResource::ValidateClasses(qint32 index) const
{
    TClassesInfo info;
    GetClassesInfo(index, info);
    if (info.INFO_FILE.isEmpty())
        return false;
    const QString file = getRootPath() + info.INFO_FILE;
    if (!QFileInfo::exists(file))
        return false;
    // The digest is that of the file as stored, still enciphered. The comparison is
    // case-sensitive, so INFO_MD5 has to be in lower case.
    return cipher::FileMd5Hex(file) == info.INFO_MD5;
}

// Stops at the first failure and leaves what was already copied in destPath. The classes' digest
// is not compared here; that is the work of ValidateClasses.
bool TAppResource::CopyResources(const QString &destPath, qint32 index) const
{
    const QString dest = IncludeSlash(destPath);
    const QString root = getRootPath();
    if (!QDir().mkpath(dest + QStringLiteral("res/")))
        return false;
    // These four must exist in the template, even if empty; a missing one fails the copy.
    for (const char *folder : {"res/drawable/", "res/raw/", "res/layout/", "lib/"}) {
        const QString source = root + QLatin1String(folder);
        if (!QFileInfo(source).isDir() || !CopyFolder(source, dest + QLatin1String(folder)))
            return false;
    }
    // Further resource folders (the adaptive icon's, the network security configuration's) are
    // named in resources.arsc like the required ones, so an APK without them would not start.
    const QStringList extra =
        QDir(root + QStringLiteral("res/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : extra) {
        const QString folder = QStringLiteral("res/") + name + QLatin1Char('/');
        // Already copied by the loop above.
        if (name == QLatin1String("drawable") || name == QLatin1String("raw") || name == QLatin1String("layout"))
            continue;
        if (!CopyFolder(root + folder, dest + folder))
            return false;
    }
    if (!QFileInfo::exists(root + QStringLiteral("resources.arsc"))
        || !copyOver(root + QStringLiteral("resources.arsc"), dest + QStringLiteral("resources.arsc")))
        return false;
    TClassesInfo info;
    GetClassesInfo(index, info);
    if (info.INFO_FILE.isEmpty() || !QFileInfo::exists(root + info.INFO_FILE)
        || !DecryptFile(root + info.INFO_FILE, dest + QStringLiteral("classes.dex")))
        return false;
    if (!QFileInfo::exists(root + QStringLiteral("AndroidManifest.xml"))
        || !copyOver(root + QStringLiteral("AndroidManifest.xml"), dest + QStringLiteral("AndroidManifest.xml")))
        return false;
    // The one optional file: without it the copy still succeeds.
    const QString descriptor = root + QStringLiteral("assembly-descriptor.xml");
    if (QFileInfo::exists(descriptor))
        return copyOver(descriptor, dest + QStringLiteral("assembly-descriptor.xml"));
    return true;
}

bool TAppResource::DecryptFile(const QString &source, const QString &target) const
{
    if (!QFileInfo::exists(source))
        return false;
    // Removed before the key and the source are read, so a later failure cannot leave an old
    // target that passes for the new one.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    QFile keyFile(fResourceRoot + QLatin1String(kKeyFileName));
    if (!keyFile.open(QIODevice::ReadOnly))
        return false;
    // Trimming drops a line break at the end of the key file, which would otherwise count as key
    // bytes and change the whole output.
    const QByteArray key = keyFile.readAll().trimmed();
    QFile in(source);
    if (key.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    // readAll reports no error itself; a length short of the file's size reveals a broken read.
    if (data.size() != in.size())
        return false;
    QFile out(target);
    const QByteArray plain = cipher::Rc4(data, key);
    // flush pushes buffered bytes out now, so a full disk shows in the result instead of going
    // unnoticed when the file closes.
    return out.open(QIODevice::WriteOnly) && out.write(plain) == plain.size() && out.flush();
}

void TAppResource::SetTemplate(const char *classesMd5, qint32 packageIndex, qint32 versionNameIndex, qint32 appIndex,
                               qint32 showIndex, qint32 versionCodePosition)
{
    // Replaces the list by a single entry with number 1, the only index that ValidateClasses and
    // CopyResources can then resolve.
    fClasses = {{1, QString::fromLatin1(classesMd5), QStringLiteral("classes_reg.dex")}};
    fPackageIndex = packageIndex;
    fVersionNameIndex = versionNameIndex;
    fAppIndex = appIndex;
    fShowIndex = showIndex;
    fVersionCodePosition = versionCodePosition;
}

TZodeZevizeraResource::TZodeZevizeraResource(const QString &resourceRoot)
    : TAppResource(QStringLiteral("ZodeZevizera"), resourceRoot)
{
    namespace n = TemplateNumbers::ZodeZevizera;
    // The digest and the positions describe one particular set of template files, so they have to
    // change together with those files.
    SetTemplate(n::ClassesMd5, n::PackageIndex, n::VersionNameIndex, n::AppIndex, n::ShowIndex, n::VersionCodePosition);
}

TZodeZevizeraAdMobResource::TZodeZevizeraAdMobResource(const QString &resourceRoot)
    : TAppResource(QStringLiteral("ZodeZevizeraAdMob"), resourceRoot)
{
    namespace n = TemplateNumbers::ZodeZevizeraAdMob;
    SetTemplate(n::ClassesMd5, n::PackageIndex, n::VersionNameIndex, n::AppIndex, n::ShowIndex, n::VersionCodePosition);
}
