// TUser: everything the program remembers between runs, and the live configuration of the
// magazine being edited. One instance, UserSettings, lives for the whole run.
//
// Each setting is a public field (read and written directly) with a plain setter Set<name>.
// The settings file <work folder>UserConfig.xml holds one element per setting under the root
// "Configs"; the older UserConfig.ini (section "Configs") is read only while no XML file exists.
// The keystore password stays in memory for the run and is never written to any file.
// A settings file that cannot be read is set aside as "UserConfig.xml.bad" and the defaults
// stay; loadWarning() then describes that once for the user.
#pragma once

#include <QString>

#include <memory>

// X(type letter, name, default): T text, I 32-bit integer, B boolean. The order is the order
// of the elements in the settings file.
#define QB_USER_SETTINGS(X) \
    X(T, loadProjectFile, QString()) \
    X(T, saveProjectFile, QString()) \
    X(T, loadPackageFile, QString()) \
    X(T, savePackageFile, QString()) \
    X(T, keyStorePath, QString()) \
    X(T, keyStorePassword, QString()) \
    X(T, newKeyStorePath, QString()) \
    X(T, apkPath, QString()) \
    X(T, admobPublishId, QString()) \
    X(T, packageName, QString()) \
    X(T, loadImagePath, QString()) \
    X(T, loadImageFolder, QString()) \
    X(T, loadPDFPath, QString()) \
    X(T, ApplicationName, QString()) \
    X(I, VersionCode, 1) \
    X(T, VersionName, QString()) \
    X(T, PackagePrefix, QString()) \
    X(I, magazineType, 0) \
    X(I, qualityType, 1) \
    X(I, qualityValue, 96) \
    X(I, clearCache, 0) \
    X(I, pdfStorage, 0) \
    X(T, gsPath, QString()) \
    X(T, applicationIcon, QString()) \
    X(T, loadingIcon, QString()) \
    X(T, thumbnailIcon, QString()) \
    X(I, createThumbnail, 0) \
    X(T, imageAudioFile, QString()) \
    X(T, androidSdk, QString()) \
    X(T, coverPath, QString()) \
    X(B, lockOrientation, false) \
    X(I, orientationType, 0) \
    X(B, needAudio, false) \
    X(T, in_Start, QString()) \
    X(T, in_Ok, QString()) \
    X(T, in_Cancel, QString()) \
    X(T, in_Return, QString()) \
    X(T, in_Cover, QString()) \
    X(T, in_Author, QString()) \
    X(T, in_Blog, QString()) \
    X(T, in_Contact, QString()) \
    X(T, in_Website, QString()) \
    X(T, in_Description, QString()) \
    X(T, in_Bookmark, QString()) \
    X(T, in_AddBookmark, QString()) \
    X(T, in_FirstPage, QString()) \
    X(T, in_LastPage, QString()) \
    X(T, in_BitmapOOM, QString()) \
    X(T, in_NextNotReady, QString()) \
    X(T, in_Error, QString()) \
    X(T, in_InputNumber, QString()) \
    X(T, in_NoSDCard, QString()) \
    X(T, in_NoNumber, QString()) \
    X(T, in_DelBookMark, QString()) \
    X(T, in_NeedTitle, QString()) \
    X(T, author, QString()) \
    X(T, website, QString()) \
    X(T, description, QString()) \
    X(T, blog_url, QString()) \
    X(T, contact_email, QString()) \
    X(B, showAuthor, true) \
    X(B, showBlog, false) \
    X(B, showContact, false) \
    X(I, gsPathType, 0) \
    X(B, addCover, true) \
    X(I, textDirection, 0) \
    X(T, embeddedImagePath, QString()) \
    X(T, embeddedAudioPath, QString()) \
    X(T, embeddedVideoPath, QString()) \
    X(T, runAppPath, QString()) \
    X(T, embeddedGifPath, QString()) \
    X(I, adPosition, 1) \
    X(T, embeddedPreviewImage, QString()) \
    X(T, in_FlipSound, QString()) \
    X(T, in_PageMusic, QString()) \
    X(T, in_LeftWallpaper, QString()) \
    X(T, in_RightWallpaper, QString()) \
    X(T, in_SetWallpaper, QString()) \
    X(T, in_Bookmarks, QString()) \
    X(T, in_Contents, QString()) \
    X(T, in_Search, QString()) \
    X(T, in_Night, QString()) \
    X(T, in_GotoPage, QString()) \
    X(T, in_Wallpaper, QString()) \
    X(T, in_Delete, QString()) \
    X(T, in_Page, QString()) \
    X(T, in_Document, QString()) \
    X(T, in_Language, QString()) \
    X(T, in_NotFound, QString()) \
    X(I, pageLongSide, 2560) \
    X(I, pageJpegQuality, 85) \
    X(T, newKeyStoreDefaultPassword, QStringLiteral("123456"))

// pageLongSide: the longest side, in pixels, a page picture keeps in the app; larger ones are
// scaled down and written as JPEG at pageJpegQuality. 0 keeps every picture as it is.
//
// Every setting listed above, including newKeyStoreDefaultPassword (the password proposed for
// a new keystore), which is not one of the 91 magazine and program settings but lives here
// so that it can be changed without rebuilding the program.
class TUser
{
public:
    // basePath: the settings file paths without extension, normally GetWorkFolder() + "UserConfig".
    explicit TUser(const QString& basePath);

    // Reads the settings file, or the legacy file when the settings file does not exist.
    void LoadConfigs();
    // Reads the legacy INI file, if it exists (texts and integers only).
    void LoadConfigs_old();
    // Writes the settings file atomically; throws QbError when it cannot be written.
    void SaveConfigs() const;

    QString UserConfigFilePathXml() const { return FUserConfigFilePath_xml; }
    QString UserConfigFilePathIni() const { return FUserConfigFilePath_ini; }

    // Set when LoadConfigs found a settings file it could not read; the text is formed from
    // message 255 when the message table holds it. Empty otherwise.
    QString loadWarning() const;
    void clearLoadWarning();

#define QB_TUSER_TYPE_T QString
#define QB_TUSER_TYPE_I qint32
#define QB_TUSER_TYPE_B bool
#define QB_TUSER_FIELD(type, name, def) \
    QB_TUSER_TYPE_##type name = def; \
    void Set##name(const QB_TUSER_TYPE_##type& value) \
    { \
        name = value; \
    }
    QB_USER_SETTINGS(QB_TUSER_FIELD)
#undef QB_TUSER_FIELD

private:
    QString FUserConfigFilePath_xml;
    QString FUserConfigFilePath_ini;
    QString fBrokenFileError; // the reader's error text when the file was set aside
};

// The program's settings; created and loaded at start-up, before any window.
extern std::unique_ptr<TUser> UserSettings;
