#pragma once
// What a build needs of the cover, the author, blog and contact pages, the orientation and
// sound switches, the custom properties and the 38 texts the generated app shows.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

#include "uUserConfig.h"

struct TCustomInfo {
    QString key;
    QString value;
    bool operator==(const TCustomInfo &o) const { return key == o.key && value == o.value; }
};

using TCustomInfoList = std::vector<TCustomInfo>;

// Custom key/value properties shown on the author page, in insertion order; keys need not be
// unique and may be empty.
class TCustomContent
{
public:
    void Add(const TCustomInfo &info) { FcustomList.push_back(info); }
    void Clear() { FcustomList.clear(); }
    int Count() const { return int(FcustomList.size()); }
    // Copies the entry into out when the index is inside the list; otherwise out is unchanged.
    bool GetItem(int index, TCustomInfo &out) const;
    const TCustomInfoList &list() const { return FcustomList; }

private:
    TCustomInfoList FcustomList;
};

// Default file of the custom properties: the work folder's "custom.xml".
QString CustomFilePath();
void SetCustomFilePath(const QString &path);

class TCustomManager
{
public:
    TCustomManager() = delete;
    // Empty when the file does not exist. Throws QbError when it cannot be read or parsed.
    static TCustomContent LoadFromSingleFile(const QString &fileName = QString());
    // Writes the file atomically when the content holds an entry; an empty content writes
    // nothing and leaves an existing file as it was. Throws QbError when writing fails.
    static void SaveToSingleFile(const TCustomContent &content, const QString &fileName = QString());
};

// Held by value: a configuration is made fresh for each build and owns its custom properties.
class TCoverConfig
{
public:
    QString author() const { return Fauthor; }
    void setAuthor(const QString &v) { Fauthor = v; }
    QString in_InputNumber() const { return Fin_InputNumber; }
    void setIn_InputNumber(const QString &v) { Fin_InputNumber = v; }
    QString in_Cover() const { return Fin_Cover; }
    void setIn_Cover(const QString &v) { Fin_Cover = v; }
    bool needAudio() const { return FneedAudio; }
    void setNeedAudio(bool v) { FneedAudio = v; }
    QString in_Cancel() const { return Fin_Cancel; }
    void setIn_Cancel(const QString &v) { Fin_Cancel = v; }
    QString blog_url() const { return Fblog_url; }
    void setBlog_url(const QString &v) { Fblog_url = v; }
    QString in_NextNotReady() const { return Fin_NextNotReady; }
    void setIn_NextNotReady(const QString &v) { Fin_NextNotReady = v; }
    QString in_Start() const { return Fin_Start; }
    void setIn_Start(const QString &v) { Fin_Start = v; }
    bool lockOrientation() const { return FlockOrientation; }
    void setLockOrientation(bool v) { FlockOrientation = v; }
    QString coverPath() const { return FcoverPath; }
    void setCoverPath(const QString &v) { FcoverPath = v; }
    QString in_FirstPage() const { return Fin_FirstPage; }
    void setIn_FirstPage(const QString &v) { Fin_FirstPage = v; }
    QString in_Error() const { return Fin_Error; }
    void setIn_Error(const QString &v) { Fin_Error = v; }
    qint32 orientationType() const { return ForientationType; }
    void setOrientationType(qint32 v) { ForientationType = v; }
    QString description() const { return Fdescription; }
    void setDescription(const QString &v) { Fdescription = v; }
    QString in_NoNumber() const { return Fin_NoNumber; }
    void setIn_NoNumber(const QString &v) { Fin_NoNumber = v; }
    QString in_Return() const { return Fin_Return; }
    void setIn_Return(const QString &v) { Fin_Return = v; }
    QString contact_email() const { return Fcontact_email; }
    void setContact_email(const QString &v) { Fcontact_email = v; }
    QString in_Contact() const { return Fin_Contact; }
    void setIn_Contact(const QString &v) { Fin_Contact = v; }
    QString in_Blog() const { return Fin_Blog; }
    void setIn_Blog(const QString &v) { Fin_Blog = v; }
    QString website() const { return Fwebsite; }
    void setWebsite(const QString &v) { Fwebsite = v; }
    QString in_BitmapOOM() const { return Fin_BitmapOOM; }
    void setIn_BitmapOOM(const QString &v) { Fin_BitmapOOM = v; }
    QString in_LastPage() const { return Fin_LastPage; }
    void setIn_LastPage(const QString &v) { Fin_LastPage = v; }
    QString in_Author() const { return Fin_Author; }
    void setIn_Author(const QString &v) { Fin_Author = v; }
    QString in_NoSDCard() const { return Fin_NoSDCard; }
    void setIn_NoSDCard(const QString &v) { Fin_NoSDCard = v; }
    QString in_Ok() const { return Fin_Ok; }
    void setIn_Ok(const QString &v) { Fin_Ok = v; }
    const TCustomContent &customConfig() const { return FcustomConfig; }
    void setCustomConfig(const TCustomContent &v) { FcustomConfig = v; }
    QString in_Description() const { return Fin_Description; }
    void setIn_Description(const QString &v) { Fin_Description = v; }
    QString in_Website() const { return Fin_Website; }
    void setIn_Website(const QString &v) { Fin_Website = v; }
    bool showContact() const { return FshowContact; }
    void setShowContact(bool v) { FshowContact = v; }
    bool showBlog() const { return FshowBlog; }
    void setShowBlog(bool v) { FshowBlog = v; }
    bool showAuthor() const { return FshowAuthor; }
    void setShowAuthor(bool v) { FshowAuthor = v; }
    bool addCover() const { return FaddCover; }
    void setAddCover(bool v) { FaddCover = v; }
    QString in_Delbookmark() const { return Fin_Delbookmark; }
    void setIn_Delbookmark(const QString &v) { Fin_Delbookmark = v; }
    QString in_Bookmark() const { return Fin_Bookmark; }
    void setIn_Bookmark(const QString &v) { Fin_Bookmark = v; }
    QString in_Addbookmark() const { return Fin_Addbookmark; }
    void setIn_Addbookmark(const QString &v) { Fin_Addbookmark = v; }
    QString in_NeedTitle() const { return Fin_NeedTitle; }
    void setIn_NeedTitle(const QString &v) { Fin_NeedTitle = v; }
    QString in_LeftWallpaper() const { return Fin_LeftWallpaper; }
    void setIn_LeftWallpaper(const QString &v) { Fin_LeftWallpaper = v; }
    QString in_Bookmarks() const { return Fin_Bookmarks; }
    void setIn_Bookmarks(const QString &v) { Fin_Bookmarks = v; }
    QString in_SetWallpaper() const { return Fin_SetWallpaper; }
    void setIn_SetWallpaper(const QString &v) { Fin_SetWallpaper = v; }
    QString in_RightWallpaper() const { return Fin_RightWallpaper; }
    void setIn_RightWallpaper(const QString &v) { Fin_RightWallpaper = v; }
    QString in_FlipSound() const { return Fin_FlipSound; }
    void setIn_FlipSound(const QString &v) { Fin_FlipSound = v; }
    QString in_PageMusic() const { return Fin_PageMusic; }
    void setIn_PageMusic(const QString &v) { Fin_PageMusic = v; }

    // The in-app text with the given property name ('in_Start' ...); empty for another name.
    QString inAppText(const QString &property) const;
    // Returns false for a name that is not one of the 38 texts.
    bool setInAppText(const QString &property, const QString &value);

private:
    static QString TCoverConfig::*InAppField(const QString &property);

    QString Fauthor;
    QString Fin_InputNumber;
    QString Fin_Cover;
    bool FneedAudio = false;
    QString Fin_Cancel;
    QString Fblog_url;
    QString Fin_NextNotReady;
    QString Fin_Start;
    bool FlockOrientation = false;
    QString FcoverPath;
    QString Fin_FirstPage;
    QString Fin_Error;
    qint32 ForientationType = 0;
    QString Fdescription;
    QString Fin_NoNumber;
    QString Fin_Return;
    QString Fcontact_email;
    QString Fin_Contact;
    QString Fin_Blog;
    QString Fwebsite;
    QString Fin_BitmapOOM;
    QString Fin_LastPage;
    QString Fin_Author;
    QString Fin_NoSDCard;
    QString Fin_Ok;
    TCustomContent FcustomConfig;
    QString Fin_Description;
    QString Fin_Website;
    bool FshowContact = false;
    bool FshowBlog = false;
    bool FshowAuthor = false;
    bool FaddCover = false;
    QString Fin_Delbookmark;
    QString Fin_Bookmark;
    QString Fin_Addbookmark;
    QString Fin_NeedTitle;
    QString Fin_LeftWallpaper;
    QString Fin_Bookmarks;
    QString Fin_SetWallpaper;
    QString Fin_RightWallpaper;
    QString Fin_FlipSound;
    QString Fin_PageMusic;
    // The texts that name the reader's sign buttons and panels, and the language of all texts;
    // read and set through inAppText and setInAppText.
    QString Fin_Contents;
    QString Fin_Search;
    QString Fin_Night;
    QString Fin_GotoPage;
    QString Fin_Wallpaper;
    QString Fin_Delete;
    QString Fin_Page;
    QString Fin_Document;
    QString Fin_Language;
    QString Fin_NotFound;
};

// One row of the in-app text lists: the English source text shown as the row's caption, the
// property that holds the user's text, and the object names of the preview labels showing it.
struct TInAppTextRow {
    const char *sourceText;
    const char *property; // in TCoverConfig
    QString TUser::*setting; // in the settings object (two names differ in one capital letter)
    QStringList previewLabels;
};

// The 26 menu texts (list lvInMenus) and the 12 information texts (list lvInInformations),
// in their row order.
const std::vector<TInAppTextRow> &InAppMenuTexts();
const std::vector<TInAppTextRow> &InAppInformationTexts();

// A new configuration filled from the settings object, with the given custom properties. An
// in-app text that is empty (or blank) in the settings takes its English source text.
TCoverConfig GatherCoverConfig(const TUser &user, const TCustomContent &customContent);
