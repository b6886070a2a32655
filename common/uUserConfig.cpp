#include "uUserConfig.h"

#include "uGlobal.h"
#include "uIniFile.h"
#include "uLanguage.h"
#include "uXmlHelper.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<TUser> UserSettings;

namespace {

const QString kRoot = QStringLiteral("Configs");
const QString kSection = QStringLiteral("Configs");

// Never stored: the password is kept for the run only.
bool IsSecret(const char* name)
{
    return qstrcmp(name, "keyStorePassword") == 0;
}

QString IntegerText(qint32 v)
{
    return QString::number(v);
}
QString BooleanText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

void ReadInteger(const QString& text, qint32& value)
{
    if (text.isEmpty())
        return;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
}

void ReadBoolean(const QString& text, bool& value)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true"))
        value = true;
    else if (t == QLatin1String("false"))
        value = false;
}

} // namespace

TUser::TUser(const QString& basePath)
    : FUserConfigFilePath_xml(basePath + QStringLiteral(".xml")),
      FUserConfigFilePath_ini(basePath + QStringLiteral(".ini"))
{
}

void TUser::LoadConfigs()
{
    if (!QFileInfo::exists(FUserConfigFilePath_xml)) {
        LoadConfigs_old();
        return;
    }
    // Everything is read into a copy first, so a file that fails half-way changes nothing.
    TUser loaded(*this);
    try {
        TXmlScope xml(FUserConfigFilePath_xml, TXmlOpenMode::xhm_read_file);
        const QDomElement root = xml->RootNode();
#define QB_LOAD_T(name) loaded.name = xml->getValueOfChild(root, QStringLiteral(#name));
#define QB_LOAD_I(name) ReadInteger(xml->getValueOfChild(root, QStringLiteral(#name)), loaded.name);
#define QB_LOAD_B(name) ReadBoolean(xml->getValueOfChild(root, QStringLiteral(#name)), loaded.name);
#define QB_LOAD(type, name, def) QB_LOAD_##type(name)
        QB_USER_SETTINGS(QB_LOAD)
#undef QB_LOAD
    } catch (const QbError& e) {
        // Keep the broken file for the user and go on with what we have.
        const QString bad = FUserConfigFilePath_xml + QStringLiteral(".bad");
        QFile::remove(bad);
        QFile::rename(FUserConfigFilePath_xml, bad);
        fBrokenFileError = e.text();
        return;
    }
    // The password is not in files written by this program; one found in an older file is
    // taken over for this run only and disappears from the file at the next save.
    if (loaded.keyStorePassword.isEmpty())
        loaded.keyStorePassword = keyStorePassword;
    loaded.fBrokenFileError = fBrokenFileError;
    *this = loaded;
}

void TUser::LoadConfigs_old()
{
    TIniFile ini;
    if (!ini.Load(FUserConfigFilePath_ini))
        return;
#define QB_OLD_T(name) name = ini.ReadString(kSection, QStringLiteral(#name), name);
#define QB_OLD_I(name) name = ini.ReadInteger(kSection, QStringLiteral(#name), name);
#define QB_OLD_B(name)
#define QB_OLD(type, name, def) QB_OLD_##type(name)
    QB_USER_SETTINGS(QB_OLD)
#undef QB_OLD
}

void TUser::SaveConfigs() const
{
    TXmlScope xml(FUserConfigFilePath_xml, TXmlOpenMode::xhm_write_file);
    xml->CreateRoot(kRoot);
    // Texts go through AddValue, which keeps every character, "]]>" included.
#define QB_SAVE_T(name) xml->AddValue(xml->AddEmptyNodeToRoot(QStringLiteral(#name)), name);
#define QB_SAVE_I(name) xml->AddValue(xml->AddEmptyNodeToRoot(QStringLiteral(#name)), IntegerText(name));
#define QB_SAVE_B(name) xml->AddValue(xml->AddEmptyNodeToRoot(QStringLiteral(#name)), BooleanText(name));
#define QB_SAVE(type, name, def) \
    if (!IsSecret(#name)) { \
        QB_SAVE_##type(name) \
    }
    QB_USER_SETTINGS(QB_SAVE)
#undef QB_SAVE
    xml->Save();
}

QString TUser::loadWarning() const
{
    if (fBrokenFileError.isEmpty())
        return QString();
    const QString bad = FUserConfigFilePath_xml + QStringLiteral(".bad");
    if (!Messages[255].isEmpty())
        return Msg(255, bad, fBrokenFileError);
    return QStringLiteral("The settings file could not be read, so the default settings are used. "
                          "The unreadable file was kept as\n%1\n\n%2")
        .arg(bad, fBrokenFileError);
}

void TUser::clearLoadWarning()
{
    fBrokenFileError.clear();
}
