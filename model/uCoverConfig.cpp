/*
 * Reads and writes the custom key and value pairs as XML, and builds the cover configuration from
 * the user's settings. Two tables pair each in-app text's default wording with a property name and
 * a TUser member; InAppField() maps the same property names to TCoverConfig members.
 * GatherCoverConfig() joins the two sides by that name, filling in the default where the user's
 * text is blank. The custom pairs are handed to it by the caller, so loading them from the file is
 * a separate, earlier step. The path override is shared by the whole process and affects later
 * loads and saves that name no file.
 */
#include "uCoverConfig.h"

#include "uGlobal.h"
#include "uUserConfig.h"
#include "uXmlHelper.h"

#include <QFileInfo>
#include <QHash>

// ------------------------------------------------------------------ custom properties

bool TCustomContent::GetItem(int index, TCustomInfo &out) const
{
    // On false, out keeps its former value, so callers must test the result before using it.
    if (index < 0 || index >= Count())
        return false;
    out = FcustomList[size_t(index)];
    return true;
}

namespace {
QString &CustomFilePathOverride()
{
    // A local static is created on first use, so it is ready even when other static objects ask
    // for the path during start-up.
    static QString path;
    return path;
}

QString CustomFileOrDefault(const QString &fileName)
{
    return fileName.isEmpty() ? CustomFilePath() : fileName;
}
} // namespace

QString CustomFilePath()
{
    const QString &path = CustomFilePathOverride();
    // The name is appended without a separator, so the work folder has to end with one.
    return path.isEmpty() ? GetWorkFolder() + QStringLiteral("custom.xml") : path;
}

void SetCustomFilePath(const QString &path)
{
    // An empty path ends the override and brings back custom.xml in the work folder.
    CustomFilePathOverride() = path;
}

TCustomContent TCustomManager::LoadFromSingleFile(const QString &fileName)
{
    const QString path = CustomFileOrDefault(fileName);
    TCustomContent content;
    // A file that does not exist gives an empty list, the same as a file without entries; the
    // caller gets no error.
    if (!QFileInfo::exists(path))
        return content;
    TXmlScope scope(path, TXmlOpenMode::xhm_read_file);
    TXmlHelper &xml = scope.xml();
    // Only children of the root named "property" are counted, and the index below runs over those
    // alone. The root's own name is not checked.
    const int n = xml.ChildCountOfRoot(QStringLiteral("property"));
    for (int i = 0; i < n; ++i) {
        const QDomElement element = xml.getChildOfRoot(QStringLiteral("property"), i);
        if (element.isNull())
            continue;
        // Pairs are taken over in file order and as they stand, with no test for an empty key or
        // value.
        content.Add({xml.getAttribute(element, QStringLiteral("key"), QString()),
                     xml.getAttribute(element, QStringLiteral("value"), QString())});
    }
    return content;
}

void TCustomManager::SaveToSingleFile(const TCustomContent &content, const QString &fileName)
{
    // An empty list keeps the file: the entries come back at the next start.
    if (content.Count() == 0)
        return;
    // Opened only after the check for an empty list, so such a list never touches the file.
    TXmlScope scope(CustomFileOrDefault(fileName), TXmlOpenMode::xhm_write_file);
    TXmlHelper &xml = scope.xml();
    // The root has to exist before nodes are added to it, and Save() must come after the last one.
    xml.CreateRoot(QStringLiteral("customs"));
    for (const TCustomInfo &info : content.list()) {
        // The element and attribute names must stay the same as in LoadFromSingleFile(), or saved
        // entries would not be found again.
        QDomElement element = xml.AddEmptyNodeToRoot(QStringLiteral("property"));
        xml.AddAttribute(element, QStringLiteral("key"), info.key);
        xml.AddAttribute(element, QStringLiteral("value"), info.value);
    }
    xml.Save();
}

// ------------------------------------------------------------------ in-app texts

const std::vector<TInAppTextRow> &InAppMenuTexts()
{
    // The second column is matched by exact spelling against the keys in InAppField(), and it can
    // differ from the TUser member beside it: "in_Addbookmark" goes with in_AddBookmark. A new row
    // needs a key there as well, otherwise its text is silently left out of the configuration. The
    // table is built on the first call and stays valid until the program ends, so callers may keep
    // the reference.
    static const std::vector<TInAppTextRow> rows = {
        {"Start", "in_Start", &TUser::in_Start, {QStringLiteral("lblStart")}},
        {"Ok", "in_Ok", &TUser::in_Ok, {}},
        {"Cancel", "in_Cancel", &TUser::in_Cancel, {}},
        {"Return", "in_Return", &TUser::in_Return, {}},
        {"Home", "in_Cover", &TUser::in_Cover, {QStringLiteral("lblCoverShow")}},
        {"Author",
         "in_Author",
         &TUser::in_Author,
         {QStringLiteral("lblAuthorShow"), QStringLiteral("lblAuthorPreviewTitle")}},
        {"Blog", "in_Blog", &TUser::in_Blog, {QStringLiteral("lblBlogShow")}},
        {"Contact", "in_Contact", &TUser::in_Contact, {QStringLiteral("lblContactShow")}},
        {"Website", "in_Website", &TUser::in_Website, {QStringLiteral("lblWebsitePreviewTitle")}},
        {"Description", "in_Description", &TUser::in_Description, {QStringLiteral("lblDescPreviewTitle")}},
        {"Bookmark", "in_Bookmark", &TUser::in_Bookmark, {}},
        {"Add bookmark", "in_Addbookmark", &TUser::in_AddBookmark, {}},
        {"Flip sound", "in_FlipSound", &TUser::in_FlipSound, {}},
        {"Page music", "in_PageMusic", &TUser::in_PageMusic, {}},
        {"Set left page as wallpaper", "in_LeftWallpaper", &TUser::in_LeftWallpaper, {}},
        {"Set right page as wallpaper", "in_RightWallpaper", &TUser::in_RightWallpaper, {}},
        {"Bookmarks", "in_Bookmarks", &TUser::in_Bookmarks, {}},
        {"Contents", "in_Contents", &TUser::in_Contents, {}},
        {"Search", "in_Search", &TUser::in_Search, {}},
        {"Night mode", "in_Night", &TUser::in_Night, {}},
        {"Go to page", "in_GotoPage", &TUser::in_GotoPage, {}},
        {"Set page as wallpaper", "in_Wallpaper", &TUser::in_Wallpaper, {}},
        {"Delete", "in_Delete", &TUser::in_Delete, {}},
        {"Page", "in_Page", &TUser::in_Page, {}},
        {"Document", "in_Document", &TUser::in_Document, {}},
        {"en", "in_Language", &TUser::in_Language, {}},
    };
    return rows;
}

const std::vector<TInAppTextRow> &InAppInformationTexts()
{
    // Same columns and the same rule as the menu table: here "in_Delbookmark" goes with
    // in_DelBookMark. The two tables are kept apart but GatherCoverConfig() treats their rows
    // alike.
    static const std::vector<TInAppTextRow> rows = {
        {"This is the first page.", "in_FirstPage", &TUser::in_FirstPage, {}},
        {"This is the last page.", "in_LastPage", &TUser::in_LastPage, {}},
        {"Bitmap size exceeds VM budget, you can close other applications or reboot to free memory.",
         "in_BitmapOOM",
         &TUser::in_BitmapOOM,
         {}},
        {"Next page is not ready, please wait, it will be complete soon!",
         "in_NextNotReady",
         &TUser::in_NextNotReady,
         {}},
        {"Input page number", "in_InputNumber", &TUser::in_InputNumber, {}},
        {"Error", "in_Error", &TUser::in_Error, {}},
        {"Your SD card does not exist or cannot be written.", "in_NoSDCard", &TUser::in_NoSDCard, {}},
        {"Page numbering does not exist.", "in_NoNumber", &TUser::in_NoNumber, {}},
        {"Do you want to delete this bookmark?", "in_Delbookmark", &TUser::in_DelBookMark, {}},
        {"Input title", "in_NeedTitle", &TUser::in_NeedTitle, {}},
        {"Do you want to set this page as wallpaper?", "in_SetWallpaper", &TUser::in_SetWallpaper, {}},
        {"Nothing found.", "in_NotFound", &TUser::in_NotFound, {}},
    };
    return rows;
}

QString TCoverConfig::*TCoverConfig::InAppField(const QString &property)
{
    // Pointers to members belong to no particular object, so one shared table serves every
    // TCoverConfig. It has to cover the property names of both text tables.
    static const QHash<QString, QString TCoverConfig::*> fields = {
        {QStringLiteral("in_Start"), &TCoverConfig::Fin_Start},
        {QStringLiteral("in_Ok"), &TCoverConfig::Fin_Ok},
        {QStringLiteral("in_Cancel"), &TCoverConfig::Fin_Cancel},
        {QStringLiteral("in_Return"), &TCoverConfig::Fin_Return},
        {QStringLiteral("in_Cover"), &TCoverConfig::Fin_Cover},
        {QStringLiteral("in_Author"), &TCoverConfig::Fin_Author},
        {QStringLiteral("in_Blog"), &TCoverConfig::Fin_Blog},
        {QStringLiteral("in_Contact"), &TCoverConfig::Fin_Contact},
        {QStringLiteral("in_Website"), &TCoverConfig::Fin_Website},
        {QStringLiteral("in_Description"), &TCoverConfig::Fin_Description},
        {QStringLiteral("in_Bookmark"), &TCoverConfig::Fin_Bookmark},
        {QStringLiteral("in_Addbookmark"), &TCoverConfig::Fin_Addbookmark},
        {QStringLiteral("in_FlipSound"), &TCoverConfig::Fin_FlipSound},
        {QStringLiteral("in_PageMusic"), &TCoverConfig::Fin_PageMusic},
        {QStringLiteral("in_LeftWallpaper"), &TCoverConfig::Fin_LeftWallpaper},
        {QStringLiteral("in_RightWallpaper"), &TCoverConfig::Fin_RightWallpaper},
        {QStringLiteral("in_Bookmarks"), &TCoverConfig::Fin_Bookmarks},
        {QStringLiteral("in_FirstPage"), &TCoverConfig::Fin_FirstPage},
        {QStringLiteral("in_LastPage"), &TCoverConfig::Fin_LastPage},
        {QStringLiteral("in_BitmapOOM"), &TCoverConfig::Fin_BitmapOOM},
        {QStringLiteral("in_NextNotReady"), &TCoverConfig::Fin_NextNotReady},
        {QStringLiteral("in_InputNumber"), &TCoverConfig::Fin_InputNumber},
        {QStringLiteral("in_Error"), &TCoverConfig::Fin_Error},
        {QStringLiteral("in_NoSDCard"), &TCoverConfig::Fin_NoSDCard},
        {QStringLiteral("in_NoNumber"), &TCoverConfig::Fin_NoNumber},
        {QStringLiteral("in_Delbookmark"), &TCoverConfig::Fin_Delbookmark},
        {QStringLiteral("in_NeedTitle"), &TCoverConfig::Fin_NeedTitle},
        {QStringLiteral("in_SetWallpaper"), &TCoverConfig::Fin_SetWallpaper},
        {QStringLiteral("in_Contents"), &TCoverConfig::Fin_Contents},
        {QStringLiteral("in_Search"), &TCoverConfig::Fin_Search},
        {QStringLiteral("in_Night"), &TCoverConfig::Fin_Night},
        {QStringLiteral("in_GotoPage"), &TCoverConfig::Fin_GotoPage},
        {QStringLiteral("in_Wallpaper"), &TCoverConfig::Fin_Wallpaper},
        {QStringLiteral("in_Delete"), &TCoverConfig::Fin_Delete},
        {QStringLiteral("in_Page"), &TCoverConfig::Fin_Page},
        {QStringLiteral("in_Document"), &TCoverConfig::Fin_Document},
        {QStringLiteral("in_Language"), &TCoverConfig::Fin_Language},
        {QStringLiteral("in_NotFound"), &TCoverConfig::Fin_NotFound},
    };
    // The lookup is case-sensitive, and an unknown name gives a null member pointer. inAppText()
    // and setInAppText() must test for it, since using it would be undefined behaviour.
    return fields.value(property, nullptr);
}

QString TCoverConfig::inAppText(const QString &property) const
{
    // An empty result can mean an unknown property or a text that is empty.
    const auto field = InAppField(property);
    return field ? this->*field : QString();
}

bool TCoverConfig::setInAppText(const QString &property, const QString &value)
{
    const auto field = InAppField(property);
    // An unknown property changes nothing and is reported only through the return value.
    if (!field)
        return false;
    this->*field = value;
    return true;
}

TCoverConfig GatherCoverConfig(const TUser &user, const TCustomContent &customContent)
{
    // Settings are copied one by one, so a new TUser setting reaches the configuration only when a
    // line is added here.
    TCoverConfig config;
    config.setAddCover(user.addCover);
    config.setShowAuthor(user.showAuthor);
    config.setShowBlog(user.showBlog);
    config.setShowContact(user.showContact);
    config.setCoverPath(user.coverPath);
    config.setLockOrientation(user.lockOrientation);
    config.setOrientationType(user.orientationType);
    config.setNeedAudio(user.needAudio);
    // A text the user never set takes its source wording: the app would otherwise show blank
    // buttons and prompts (sixteen of the texts are not even kept in the project file).
    for (const auto *rows : {&InAppMenuTexts(), &InAppInformationTexts()})
        for (const TInAppTextRow &row : *rows) {
            // Reads the TUser member named by the row, so this loop needs no change when a row is
            // added to either table.
            const QString text = user.*row.setting;
            // Trimming serves the test only: a text of spaces becomes the default, so a blank
            // in_Cover gives "Home", while " Go " is kept with its spaces. The result of
            // setInAppText() is not looked at, so a misspelt property goes unnoticed here.
            config.setInAppText(QString::fromLatin1(row.property),
                                text.trimmed().isEmpty() ? QString::fromUtf8(row.sourceText) : text);
        }
    // Unlike the in-app texts, these values get no default: an author or website left empty stays
    // empty in the configuration.
    config.setAuthor(user.author);
    config.setWebsite(user.website);
    config.setDescription(user.description);
    config.setBlog_url(user.blog_url);
    config.setContact_email(user.contact_email);
    config.setCustomConfig(customContent);
    return config;
}
