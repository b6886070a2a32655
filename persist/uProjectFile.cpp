/*
 * Saves a magazine project as an XML document and loads it back into settings, custom properties
 * and pages. Tables of member pointers describe the plain settings once, so that writing, reading
 * and copying them run over the same rows; pages and their objects have code of their own. On
 * loading, each stored path is turned into one that fits the project's present folder. A package's
 * paths are confined to that folder, first as each is read and again over the finished data.
 * Loaded settings reach the caller's own settings only through ApplyProjectSettings.
 */
#include "uProjectFile.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uXmlHelper.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One setting kept in the project file: exactly one of the three members is set.
struct TSettingField {
    // The tag name as a Latin-1 literal; Name() turns it into the QString that the XML calls take.
    const char *element;
    // These are pointers to members, not to values: one static row serves whichever TUser object
    // is at hand, as in settings.*field.text. The code tests text first, then number, and takes
    // flag without a test, so a row with none of them set would dereference a null member pointer.
    QString TUser::*text = nullptr;
    qint32 TUser::*number = nullptr;
    bool TUser::*flag = nullptr;
    qint32 missing = 0; // a number that is missing or not an integer reads as this
    bool isPath = false; // a file the build reads or writes (ConfineProjectPaths)
    // Marks a path that may travel with a package. It is written through the path map, and
    // ConfineProjectPaths keeps it when the package holds the file; an isPath row without this
    // mark is emptied there. Both marks belong on text rows only, as the confining code reads the
    // text member unchecked.
    bool isPicture = false;
};

// The rows are positional: element, text, number, flag, missing, isPath, isPicture. A VersionCode
// of "abc" therefore reads as 1, while a bad magazineType reads as 0. Their order is the order in
// the file. A row added here is written, read and applied without further code.
const std::vector<TSettingField> &ConfigFields()
{
    static const std::vector<TSettingField> fields = {
        {"ApplicationName", &TUser::ApplicationName},
        {"VersionCode", nullptr, &TUser::VersionCode, nullptr, 1},
        {"VersionName", &TUser::VersionName},
        {"packageName", &TUser::packageName},
        {"PackagePrefix", &TUser::PackagePrefix},
        {"LoadingIcon", &TUser::loadingIcon, nullptr, nullptr, 0, true, true},
        {"ApplicationIcon", &TUser::applicationIcon, nullptr, nullptr, 0, true, true},
        {"ThumbnailIcon", &TUser::thumbnailIcon, nullptr, nullptr, 0, true, true},
        {"CreateThumbnail", nullptr, &TUser::createThumbnail},
        {"magazineType", nullptr, &TUser::magazineType},
        {"keyStorePath", &TUser::keyStorePath, nullptr, nullptr, 0, true},
        {"newKeyStorePath", &TUser::newKeyStorePath, nullptr, nullptr, 0, true},
        {"apkPath", &TUser::apkPath, nullptr, nullptr, 0, true},
        {"admobPublishId", &TUser::admobPublishId},
        {"textDirection", nullptr, &TUser::textDirection},
        // Projects from before page fitting have neither: they get the defaults.
        {"pageLongSide", nullptr, &TUser::pageLongSide, nullptr, 2560},
        {"pageJpegQuality", nullptr, &TUser::pageJpegQuality, nullptr, 85},
    };
    return fields;
}

// The cover switches before and after coverImage, in writing order.
const std::vector<TSettingField> &CoverSwitchesBefore()
{
    static const std::vector<TSettingField> fields = {
        {"addCover", nullptr, nullptr, &TUser::addCover},
        {"showAuthor", nullptr, nullptr, &TUser::showAuthor},
        {"showBlog", nullptr, nullptr, &TUser::showBlog},
        {"showContact", nullptr, nullptr, &TUser::showContact},
    };
    return fields;
}

// These stand under an <international> element of their own, because some names, such as "author",
// "website" and "description", occur again directly under <cover> for other members. The parent
// element is what tells the two apart.
const std::vector<TSettingField> &InternationalFields()
{
    static const std::vector<TSettingField> fields = {
        {"start", &TUser::in_Start},
        {"ok", &TUser::in_Ok},
        {"cancel", &TUser::in_Cancel},
        {"return", &TUser::in_Return},
        {"cover", &TUser::in_Cover},
        {"author", &TUser::in_Author},
        {"blog", &TUser::in_Blog},
        {"contact", &TUser::in_Contact},
        {"website", &TUser::in_Website},
        {"description", &TUser::in_Description},
        {"bookmark", &TUser::in_Bookmark},
        {"addbookmark", &TUser::in_AddBookmark},
        {"firstpage", &TUser::in_FirstPage},
        {"lastpage", &TUser::in_LastPage},
        {"bitmapoom", &TUser::in_BitmapOOM},
        {"nextnotready", &TUser::in_NextNotReady},
        {"error", &TUser::in_Error},
        {"inputnumber", &TUser::in_InputNumber},
        {"nosdcard", &TUser::in_NoSDCard},
        {"nonumber", &TUser::in_NoNumber},
        {"delbookmark", &TUser::in_DelBookMark},
        {"needtitle", &TUser::in_NeedTitle},
    };
    return fields;
}

// The cover texts that follow the in-app texts; custom sits between the two groups.
const std::vector<TSettingField> &AuthorFields()
{
    static const std::vector<TSettingField> fields = {
        {"author", &TUser::author},
        {"website", &TUser::website},
        {"description", &TUser::description},
    };
    return fields;
}

// Kept apart from AuthorFields so that the writer can place <custom> between the two groups. The
// reader finds elements by name and does not depend on that order.
const std::vector<TSettingField> &AddressFields()
{
    static const std::vector<TSettingField> fields = {
        {"blogurl", &TUser::blog_url},
        {"contactemail", &TUser::contact_email},
    };
    return fields;
}

// Every settings field the cover part sets, for ApplyProjectSettings.
const std::vector<TSettingField> &CoverOnlyFields()
{
    // Built once, on first use, from the other tables, so a field added to one of those is copied
    // here too. The list is fit for copying only: "author" occurs in it twice for different
    // members, coverImage needs relocating when read, and needAudio is written in lower case, none
    // of which a row can express.
    static const std::vector<TSettingField> fields = [] {
        std::vector<TSettingField> all = CoverSwitchesBefore();
        all.push_back({"coverImage", &TUser::coverPath});
        all.push_back({"lockOrientation", nullptr, nullptr, &TUser::lockOrientation});
        all.push_back({"orientationType", nullptr, &TUser::orientationType});
        all.push_back({"needAudio", nullptr, nullptr, &TUser::needAudio});
        for (const auto *group : {&InternationalFields(), &AuthorFields(), &AddressFields()})
            all.insert(all.end(), group->begin(), group->end());
        return all;
    }();
    return fields;
}

QString Name(const char *element)
{
    return QString::fromLatin1(element);
}

// A folder does not count, and neither does an empty path. Callers use this to tell a path that
// can be used from one that has to be looked for elsewhere.
bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Positions and sizes: a point, two decimals cut off, at least three characters.
QString PositionText(double value)
{
    return FormatDecimal(3, 2, value);
}

// Spaces around the number are allowed and the base is fixed at ten: " 12 " gives 12, while "",
// "1.5", "0x10" and 2147483648, which is past the range of int, all fail. On failure value is left
// as it was.
bool ParseInteger(const QString &text, qint32 &value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

// For values where a bad number must not stop the load; RequiredInteger is the strict counterpart
// that does.
qint32 IntegerOr(const QString &text, qint32 fallback)
{
    qint32 value = fallback;
    return ParseInteger(text, value) ? value : fallback;
}

// Copies one member of whichever type the row names, so a table can be applied from one TUser to
// another with no list of members to maintain.
void CopyField(const TSettingField &field, const TUser &from, TUser &to)
{
    if (field.text)
        to.*field.text = from.*field.text;
    else if (field.number)
        to.*field.number = from.*field.number;
    else
        to.*field.flag = from.*field.flag;
}

// ---------------------------------------------------------------------------------- writing

// The path a file is written under: itself, unless the map names another.
QString Written(const TWrittenPaths &paths, const QString &path)
{
    // An empty path never reaches the map, so "no file" stays "no file" whatever the map does.
    // Without a map the path is written as held.
    return paths && !path.isEmpty() ? paths(path) : path;
}

// Pictures among the fields (the icons) travel with a package, so they follow the map like the
// pages' files; the keystore and APK paths stay as held.
void WriteFields(TXmlHelper &xml, QDomElement parent, const std::vector<TSettingField> &fields, const TUser &settings,
                 const TWrittenPaths &paths = {})
{
    // QDomElement is a handle to a shared node, so parent, though passed by value, is the element
    // in the document and the children added here end up there.
    for (const TSettingField &field : fields) {
        QString value;
        if (field.text)
            value = field.isPicture ? Written(paths, settings.*field.text) : settings.*field.text;
        else if (field.number)
            value = QString::number(settings.*field.number);
        else
            value = ProjectBoolText(settings.*field.flag);
        xml.AddNodeWithValue(parent, Name(field.element), value);
    }
}

// Writes the attributes common to the kinds first, then those of the object's own kind. The
// element's text carries the main content: the link target, the text, the click description or the
// sound or video source. ReadObject expects the same split, so a change here needs its match
// there.
void WriteObject(TXmlHelper &xml, QDomElement embeddeds, TEmbeddedInfo &info, const TWrittenPaths &paths)
{
    QDomElement e = xml.AddEmptyNode(embeddeds, QStringLiteral("embedded"));
    xml.AddAttribute(e, QStringLiteral("embeddedType"), qint32(info.kind()));
    xml.AddAttribute(e, QStringLiteral("parent_width"), PositionText(info.parent_width()));
    xml.AddAttribute(e, QStringLiteral("parent_height"), PositionText(info.parent_height()));
    xml.AddAttribute(e, QStringLiteral("left"), PositionText(info.left()));
    xml.AddAttribute(e, QStringLiteral("top"), PositionText(info.top()));
    xml.AddAttribute(e, QStringLiteral("width"), PositionText(info.width()));
    xml.AddAttribute(e, QStringLiteral("height"), PositionText(info.height()));
    xml.AddAttribute(e, QStringLiteral("transparency"), info.transparency());

    // kind() decides the static_cast, which is unchecked: an object has to report the kind of its
    // real class. A new kind needs a case here, in ReadObject and in ConfineProjectPaths if it
    // names files.
    switch (info.kind()) {
    case TEmbeddedKind::Link: {
        auto &link = static_cast<TLinkEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("linkType"), qint32(link.linkType()));
        xml.AddValue(e, link.linkDest());
        break;
    }
    case TEmbeddedKind::Text: {
        auto &text = static_cast<TTextEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("fontType"), text.fontType());
        xml.AddAttribute(e, QStringLiteral("fontSize"), text.fontSize());
        xml.AddAttribute(e, QStringLiteral("fontColor"), text.fontColor());
        xml.AddAttribute(e, QStringLiteral("bold"), ProjectBoolText(text.Bold()));
        xml.AddAttribute(e, QStringLiteral("italic"), ProjectBoolText(text.Italic()));
        xml.AddAttribute(e, QStringLiteral("underline"), ProjectBoolText(text.Underline()));
        xml.AddAttribute(e, QStringLiteral("fillBackground"), ProjectBoolText(text.fillBackground()));
        xml.AddAttribute(e, QStringLiteral("backgroundColor"), text.backgroundColor());
        xml.AddValue(e, text.text());
        break;
    }
    case TEmbeddedKind::Image: {
        auto &image = static_cast<TImageEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("imageSource"), Written(paths, image.resourceFile()));
        // The click type is a byte read as signed: "no action" (255) is written -1.
        xml.AddAttribute(e, QStringLiteral("clickType"), qint32(qint8(image.clickType())));
        xml.AddValue(e, image.clickDesc());
        break;
    }
    case TEmbeddedKind::Audio: {
        auto &audio = static_cast<TAudioEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("resourceType"), qint32(audio.resourceType()));
        xml.AddValue(e, Written(paths, audio.resourceFile()));
        break;
    }
    case TEmbeddedKind::Video: {
        auto &video = static_cast<TVideoEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("resourceType"), qint32(video.resourceType()));
        xml.AddAttribute(e, QStringLiteral("previewImage"), Written(paths, video.previewImage()));
        xml.AddAttribute(e, QStringLiteral("mergedImage"), Written(paths, video.mergedImage()));
        xml.AddValue(e, Written(paths, video.resourceFile()));
        break;
    }
    case TEmbeddedKind::Gif: {
        auto &gif = static_cast<TGifEmbeddedInfo &>(info);
        xml.AddAttribute(e, QStringLiteral("resourceFile"), Written(paths, gif.resourceFile()));
        xml.AddAttribute(e, QStringLiteral("interval"), gif.interval());
        // The frame paths are stored beside the GIF's own path as a reserve: ReadObject takes them
        // only when the GIF itself is not found on loading.
        QDomElement frames = xml.AddEmptyNode(e, QStringLiteral("frames"));
        for (int k = 0; k < gif.frameCount(); ++k)
            xml.AddNodeWithValue(frames, QStringLiteral("frame"), Written(paths, gif.getFrame(k)));
        break;
    }
    }
}

// imageShow is the picture shown for the page and imageSource the file it came from; both go
// through the map, as does the sound. The page's number is written as held and is not derived from
// its place in the list.
void WritePage(TXmlHelper &xml, QDomElement images, TImageInfo &page, const TWrittenPaths &paths)
{
    QDomElement e = xml.AddEmptyNode(images, QStringLiteral("image"));
    xml.AddAttribute(e, QStringLiteral("imageShow"), Written(paths, page.resourceImage()));
    xml.AddAttribute(e, QStringLiteral("imageType"), page.resourceType());
    xml.AddAttribute(e, QStringLiteral("imageSource"), Written(paths, page.resourceFile()));
    xml.AddAttribute(e, QStringLiteral("imageIndex"), page.resourceIndex());
    xml.AddAttribute(e, QStringLiteral("imageAudio"), Written(paths, page.audioFile()));
    xml.AddNodeWithValue(e, QStringLiteral("searchText"), page.searchText());
    QDomElement embeddeds = xml.AddEmptyNode(e, QStringLiteral("embeddeds"));
    const TEmbeddedInfos &infos = page.embeddedInfos();
    // Slots for which Exists answers false are passed over, so they leave no empty <embedded>
    // element behind.
    for (int k = 0; k < infos.Count(); ++k) {
        if (infos.Exists(k))
            WriteObject(xml, embeddeds, *infos.getEmbeddedInfo(k), paths);
    }
}

// Fills the document in memory only; saving is left to the caller. Most cover fields come from
// tables, but those between the switches and the texts are written by hand, since coverImage
// follows the path map and needAudio has a spelling of its own.
void BuildDocument(TXmlHelper &xml, const TUser &settings, const TCustomContent &custom, const TImageInfoList &pages,
                   const TWrittenPaths &paths)
{
    QDomElement root = xml.CreateRoot(QStringLiteral("project"));
    WriteFields(xml, xml.AddEmptyNode(root, QStringLiteral("config")), ConfigFields(), settings, paths);

    QDomElement cover = xml.AddEmptyNode(root, QStringLiteral("cover"));
    WriteFields(xml, cover, CoverSwitchesBefore(), settings);
    xml.AddNodeWithValue(cover, QStringLiteral("coverImage"), Written(paths, settings.coverPath));
    xml.AddNodeWithValue(cover, QStringLiteral("lockOrientation"), ProjectBoolText(settings.lockOrientation));
    xml.AddNodeWithValue(cover, QStringLiteral("orientationType"), QString::number(settings.orientationType));
    // The app reads this one switch in lower case.
    xml.AddNodeWithValue(cover, QStringLiteral("needAudio"),
                         settings.needAudio ? QStringLiteral("true") : QStringLiteral("false"));
    WriteFields(xml, xml.AddEmptyNode(cover, QStringLiteral("international")), InternationalFields(), settings);
    WriteFields(xml, cover, AuthorFields(), settings);
    QDomElement customElement = xml.AddEmptyNode(cover, QStringLiteral("custom"));
    // Custom properties are a free list of key and value pairs, so they become repeated <property>
    // elements instead of elements named after the key, which might not be a valid XML name.
    for (const TCustomInfo &info : custom.list()) {
        QDomElement property = xml.AddEmptyNode(customElement, QStringLiteral("property"));
        xml.AddAttribute(property, QStringLiteral("key"), info.key);
        xml.AddAttribute(property, QStringLiteral("value"), info.value);
    }
    WriteFields(xml, cover, AddressFields(), settings);

    QDomElement images = xml.AddEmptyNode(root, QStringLiteral("images"));
    // A null page is skipped, so the file can hold fewer <image> elements than the list has
    // entries.
    for (TImageInfo *page : pages) {
        if (page)
            WritePage(xml, images, *page, paths);
    }
}

// ---------------------------------------------------------------------------------- reading

class TProjectReader
{
public:
    // The project's folder is worked out once from the file's own path, made absolute, so later
    // lookups do not depend on the current folder.
    TProjectReader(TXmlHelper &xml, const QString &path, TProjectPaths paths)
        : fXml(xml), fPath(path), fFolder(IncludeSlash(QFileInfo(path).absolutePath())),
          fConfined(paths == TProjectPaths::InsideFolder)
    {
    }

    // Each failure found while reading is reported through here, so the message names the project
    // file. Being noreturn, it also lets Bool and Required end a path without returning a value.
    [[noreturn]] void Fail(const QString &reason) const { throw QbError(Msg(246, fPath, reason)); }

    // For elements without which the file is no project. Optional ones are fetched with
    // firstChildElement directly, and a null element then simply yields no children.
    QDomElement Required(const QDomElement &parent, const QString &name) const
    {
        const QDomElement child = parent.firstChildElement(name);
        if (child.isNull())
            Fail(QStringLiteral("the element <%1> is missing.").arg(name));
        return child;
    }

    bool Bool(const QString &text, const QString &what) const
    {
        // ParseProjectBool knows only the name of the value, not the file, so its error is caught
        // and raised again with the path in front.
        try {
            return ParseProjectBool(text, what);
        } catch (const QbError &error) {
            Fail(error.text());
        }
    }

    // Here a missing attribute is an error too: it is read as an empty string, which is no
    // integer, and the whole load ends. The message quotes the text as found, so the place can be
    // searched for in the file.
    qint32 RequiredInteger(const QDomElement &e, const QString &attribute) const
    {
        qint32 value = 0;
        if (!ParseInteger(fXml.getAttribute(e, attribute, QString()), value))
            Fail(QStringLiteral("the attribute %1 holds \"%2\", which is not an integer.")
                     .arg(attribute, fXml.getAttribute(e, attribute, QString())));
        return value;
    }

    // A package's paths are looked for in its folder only: nothing outside is even probed.
    // ConfineProjectPaths then makes sure of every path once the whole file is read.
    QString Relocated(const QString &stored) const
    {
        if (stored.isEmpty())
            return stored; // an empty path is no file, not the project's folder
        // With the folder "/m/Demo/" and a stored "/home/pics/p1.png", a confined load answers
        // "/m/Demo/p1.png" whether or not that file exists. An ordinary load keeps
        // "/home/pics/p1.png" while the file is there and turns to the project's folder only when
        // it is not.
        return fConfined ? fFolder + FileNamePart(stored) : RelocatePath(stored, fFolder);
    }

    // Text is taken as it stands, a bad number falls back to the row's missing value, and a bad
    // boolean ends the load. Paths in these tables are not relocated here; for a package they are
    // dealt with in ConfineProjectPaths.
    void ReadFields(const QDomElement &parent, const std::vector<TSettingField> &fields, TUser &settings) const
    {
        for (const TSettingField &field : fields) {
            const QString name = Name(field.element);
            const QString value = fXml.getValueOfChild(parent, name);
            if (field.text)
                settings.*field.text = value;
            else if (field.number)
                settings.*field.number = IntegerOr(value, field.missing);
            else
                settings.*field.flag = Bool(value, name);
        }
    }

    void ReadCover(const QDomElement &cover, TProjectData &data) const
    {
        TUser &settings = data.settings;
        ReadFields(cover, CoverSwitchesBefore(), settings);
        // The cover image is relocated like a page's files, which the plain table reading would
        // not do; that is why this part is spelled out instead of being a row of
        // CoverSwitchesBefore.
        settings.coverPath = Relocated(fXml.getValueOfChild(cover, QStringLiteral("coverImage")));
        settings.lockOrientation =
            Bool(fXml.getValueOfChild(cover, QStringLiteral("lockOrientation")), QStringLiteral("lockOrientation"));
        settings.orientationType = IntegerOr(fXml.getValueOfChild(cover, QStringLiteral("orientationType")), 0);
        settings.needAudio =
            Bool(fXml.getValueOfChild(cover, QStringLiteral("needAudio")), QStringLiteral("needAudio"));
        ReadFields(Required(cover, QStringLiteral("international")), InternationalFields(), settings);
        ReadFields(cover, AuthorFields(), settings);
        const QDomElement custom = Required(cover, QStringLiteral("custom"));
        for (QDomElement p = custom.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property")))
            data.custom.Add({fXml.getAttribute(p, QStringLiteral("key"), QString()),
                             fXml.getAttribute(p, QStringLiteral("value"), QString())});
        ReadFields(cover, AddressFields(), settings);
        // Tells ApplyProjectSettings that the cover members come from the file. Without a <cover>
        // the caller's own cover settings must survive the load.
        data.hasCover = true;
    }

    // The page fields of one <image>; a malformed imageType or imageIndex ends the reading of
    // these fields silently, and the rest keep their defaults. asStored: the paths are kept as
    // the file has them, not relocated.
    void ReadPageFields(const QDomElement &e, TImageInfo &page, bool asStored) const
    {
        // The order of the steps decides what a damaged page keeps. With imageType "1" and
        // imageIndex "x", the type and source file are set, while index, sound and search text
        // stay at their defaults. With a bad imageType nothing is set here.
        qint32 number = 0;
        if (!ParseInteger(fXml.getAttribute(e, QStringLiteral("imageType"), QString()), number))
            return;
        page.setResourceType(number);
        // Relocated as it is read: a missing page index must not keep the stored path as it
        // was, or the next save and load would relocate it then.
        const QString source = fXml.getAttribute(e, QStringLiteral("imageSource"), QString());
        page.setResourceFile(asStored ? source : Relocated(source));
        if (!ParseInteger(fXml.getAttribute(e, QStringLiteral("imageIndex"), QString()), number))
            return;
        page.setResourceIndex(number);
        const QString audio = fXml.getAttribute(e, QStringLiteral("imageAudio"), QString());
        page.setAudioFile(asStored ? audio : Relocated(audio));
        page.setSearchText(fXml.getValueOfChild(e, QStringLiteral("searchText")));
    }

    // Creates the object from its kind number, fills in the part specific to the kind and then the
    // position and size. A number that is missing or malformed in a required attribute ends the
    // whole load, whereas a well-formed but unknown kind gives nullptr, and Read leaves out just
    // that object.
    std::unique_ptr<TEmbeddedInfo> ReadObject(const QDomElement &e) const
    {
        std::unique_ptr<TEmbeddedInfo> info = CreateEmbeddedInfo(RequiredInteger(e, QStringLiteral("embeddedType")));
        if (!info)
            return nullptr; // a kind this program does not know
        const QString content = fXml.getValue(e);
        switch (info->kind()) {
        case TEmbeddedKind::Link: {
            auto *link = static_cast<TLinkEmbeddedInfo *>(info.get());
            link->setLinkType(TEmbeddedLinkType(quint8(RequiredInteger(e, QStringLiteral("linkType")))));
            link->setLinkDest(content);
            break;
        }
        case TEmbeddedKind::Text: {
            auto *text = static_cast<TTextEmbeddedInfo *>(info.get());
            // Appearance has fallbacks, so a damaged number costs only the look: size 12, black on
            // white. The four switches are stricter, as text that is no boolean ends the load.
            text->setFontType(IntegerOr(fXml.getAttribute(e, QStringLiteral("fontType"), QString()), 0));
            text->setFontSize(IntegerOr(fXml.getAttribute(e, QStringLiteral("fontSize"), QString()), 12));
            text->setFontColor(IntegerOr(fXml.getAttribute(e, QStringLiteral("fontColor"), QString()), kColorBlack));
            text->setBold(AttributeBool(e, QStringLiteral("bold")));
            text->setItalic(AttributeBool(e, QStringLiteral("italic")));
            text->setUnderline(AttributeBool(e, QStringLiteral("underline")));
            text->setFillBackground(AttributeBool(e, QStringLiteral("fillBackground")));
            text->setBackgroundColor(
                IntegerOr(fXml.getAttribute(e, QStringLiteral("backgroundColor"), QString()), kColorWhite));
            text->setText(content);
            break;
        }
        case TEmbeddedKind::Image: {
            auto *image = static_cast<TImageEmbeddedInfo *>(info.get());
            image->setResourceType(ert_FromFile);
            image->setResourceFile(Relocated(fXml.getAttribute(e, QStringLiteral("imageSource"), QString())));
            // The cast undoes the signed form used on writing: -1 becomes 255 again, and small
            // values such as 3 stay as they are.
            image->setClickType(quint8(RequiredInteger(e, QStringLiteral("clickType"))));
            image->setClickDesc(content);
            break;
        }
        case TEmbeddedKind::Audio: {
            auto *audio = static_cast<TAudioEmbeddedInfo *>(info.get());
            const auto type = TEmbeddedResourceType(quint8(RequiredInteger(e, QStringLiteral("resourceType"))));
            audio->setResourceType(type);
            // Only a sound of type ert_FromFile names a file. For other types the content is kept
            // untouched, since relocating it would cut it down to its last part and put a folder
            // in front.
            audio->setResourceFile(type == ert_FromFile ? Relocated(content) : content);
            break;
        }
        case TEmbeddedKind::Video: {
            auto *video = static_cast<TVideoEmbeddedInfo *>(info.get());
            const auto type = TEmbeddedResourceType(quint8(RequiredInteger(e, QStringLiteral("resourceType"))));
            const QString preview = Relocated(fXml.getAttribute(e, QStringLiteral("previewImage"), QString()));
            const QString merged = Relocated(fXml.getAttribute(e, QStringLiteral("mergedImage"), QString()));
            // The preview has to be set before the merged picture: its setter composes a merged
            // picture, which would otherwise replace the stored one.
            video->setPreviewImage(preview);
            video->setMergedImage(merged);
            video->setResourceType(type);
            video->setResourceFile(type == ert_FromFile ? Relocated(content) : content);
            break;
        }
        case TEmbeddedKind::Gif: {
            auto *gif = static_cast<TGifEmbeddedInfo *>(info.get());
            // The frames are extracted from the GIF when a page shows it, not here: a GIF of
            // thousands of huge frames must not hold up the load. The stored frame paths serve
            // only when the GIF cannot be found.
            gif->setResourceFileDeferred(Relocated(fXml.getAttribute(e, QStringLiteral("resourceFile"), QString())));
            gif->setInterval(RequiredInteger(e, QStringLiteral("interval")));
            // This runs after the GIF's path was relocated, so it asks about the place where the
            // GIF would now be read. If it is there, the stored frames are ignored.
            if (!IsExistingFile(gif->resourceFile())) {
                const QDomElement frames = e.firstChildElement(QStringLiteral("frames"));
                for (QDomElement f = frames.firstChildElement(QStringLiteral("frame")); !f.isNull();
                     f = f.nextSiblingElement(QStringLiteral("frame")))
                    gif->addFrame(fConfined ? Relocated(fXml.getValue(f)) : fXml.getValue(f));
            }
            break;
        }
        }
        info->setParent_width(ParseDecimal(fXml.getAttribute(e, QStringLiteral("parent_width"), QString())));
        info->setParent_height(ParseDecimal(fXml.getAttribute(e, QStringLiteral("parent_height"), QString())));
        info->setLeft(ParseDecimal(fXml.getAttribute(e, QStringLiteral("left"), QString())));
        info->setTop(ParseDecimal(fXml.getAttribute(e, QStringLiteral("top"), QString())));
        info->setWidth(ParseDecimal(fXml.getAttribute(e, QStringLiteral("width"), QString())));
        info->setHeight(ParseDecimal(fXml.getAttribute(e, QStringLiteral("height"), QString())));
        // A file without the attribute means fully opaque, 100. An attribute that is present but
        // malformed is still an error.
        info->setTransparency(
            e.hasAttribute(QStringLiteral("transparency")) ? RequiredInteger(e, QStringLiteral("transparency")) : 100);
        return info;
    }

    // The attribute's own name serves as the description in the error message.
    bool AttributeBool(const QDomElement &e, const QString &name) const
    {
        return Bool(fXml.getAttribute(e, name, QString()), name);
    }

    // Both required parts are looked up before anything is read, so a file lacking one fails at
    // once. Pages are appended in file order, and each is complete before it joins data.pages; if
    // an error is thrown midway, the caller drops the partly filled data.
    void Read(TProjectData &data, const std::function<void(int, int)> &progress) const
    {
        const QDomElement root = fXml.RootNode();
        const QDomElement config = Required(root, QStringLiteral("config"));
        const QDomElement images = Required(root, QStringLiteral("images"));
        ReadFields(config, ConfigFields(), data.settings);
        const QDomElement cover = root.firstChildElement(QStringLiteral("cover"));
        if (!cover.isNull())
            ReadCover(cover, data);

        // The elements are gathered first because progress needs the total from the first call on:
        // with three pages it reports (1, 3), (2, 3) and (3, 3).
        std::vector<QDomElement> pageElements;
        for (QDomElement e = images.firstChildElement(QStringLiteral("image")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("image")))
            pageElements.push_back(e);
        const int n = int(pageElements.size());
        for (int i = 0; i < n; ++i) {
            const QDomElement &e = pageElements[size_t(i)];
            QString picture = fXml.getAttribute(e, QStringLiteral("imageShow"), QString());
            // A page without the imageShow attribute may carry its picture's path as the element's
            // own text instead.
            if (picture.isEmpty())
                picture = fXml.getValue(e);
            const QString found = Relocated(picture);
            // A page whose picture cannot be found keeps its place, its objects, sound and
            // search text, and the paths the file names (a moved disk may come back, and a save
            // must write the page as it was); the window shows it as missing. A package's page
            // stays inside the package's folder.
            const bool keepStored = !IsExistingFile(found) && !fConfined;
            auto page = std::make_unique<TImageInfo>();
            ReadPageFields(e, *page, keepStored);
            const QDomElement embeddeds = e.firstChildElement(QStringLiteral("embeddeds"));
            for (QDomElement o = embeddeds.firstChildElement(QStringLiteral("embedded")); !o.isNull();
                 o = o.nextSiblingElement(QStringLiteral("embedded"))) {
                // Objects of an unknown kind come back null and are dropped; the page and its
                // other objects load as usual.
                if (auto info = ReadObject(o))
                    page->embeddedInfos().Add(std::move(info));
            }
            if (progress)
                progress(i + 1, n);
            page->setResourceImage(keepStored ? picture : found);
            data.pages.push_back(std::move(page));
        }
    }

private:
    // Held by reference: the document must outlive the reader. ReadProjectFile keeps its scope
    // alive across the whole reading.
    TXmlHelper &fXml;
    QString fPath;
    // Ends with a slash, so a file name can be appended directly.
    QString fFolder;
    bool fConfined;
};

} // namespace

// The spelling used throughout the project file, apart from needAudio. ParseProjectBool ignores
// letter case and so reads both.
QString ProjectBoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Accepts the two words in any letter case and any integer, where nonzero is true: "TRUE", " 1 "
// and "-1" are true, "false" and "0" are false. Anything else throws, including an empty text, so
// a damaged switch is not silently taken as off.
bool ParseProjectBool(const QString &text, const QString &what)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    qint32 number = 0;
    if (ParseInteger(t, number))
        return number != 0;
    throw QbError(QStringLiteral("%1 holds \"%2\", which is not a boolean value.").arg(what, text));
}

// Tries the stored place first, then the bare file name in the folder. With the folder "/p", a
// stored "pics/a.png" gives "/p/pics/a.png" if that is a file, or else "/p/a.png". The second
// answer is not checked and may not exist. An empty path would yield the folder itself, so callers
// filter it out first.
QString RelocatePath(const QString &storedPath, const QString &folder)
{
    // A relative path read against the current folder would pick up whatever file of that name
    // lies where the program happens to run.
    const QString candidate = QDir::isRelativePath(storedPath) ? IncludeSlash(folder) + storedPath : storedPath;
    if (IsExistingFile(candidate))
        return candidate;
    return IncludeSlash(folder) + FileNamePart(storedPath);
}

// Returns false when building the document throws a standard exception, in which case Save is not
// reached. Opening the scope and saving lie outside the try block, so an exception from either
// goes on to the caller: a true result is not the only thing to handle.
bool WriteProjectFile(const QString &path, const TUser &settings, const TCustomContent &custom,
                      const TImageInfoList &pages, const TWrittenPaths &writtenPaths)
{
    TXmlScope scope(path, TXmlOpenMode::xhm_write_file);
    try {
        BuildDocument(scope.xml(), settings, custom, pages, writtenPaths);
    } catch (const std::exception &) {
        return false;
    }
    scope->Save();
    return true;
}

std::unique_ptr<TProjectData> ReadProjectFile(const QString &path, const TUser &current,
                                              const std::function<void(int, int)> &progress, TProjectPaths paths)
{
    // A file that is missing, unreadable or no XML at all is named with the reason, whichever
    // command tried to load it.
    std::unique_ptr<TXmlScope> scope;
    try {
        scope = std::make_unique<TXmlScope>(path, TXmlOpenMode::xhm_read_file);
    } catch (const QbError &error) {
        // The final message already names the file, so a reason that starts with the same path
        // loses it: "/p/a.xml: no such file" becomes "no such file". Otherwise the path would
        // appear twice.
        QString reason = error.text();
        const QString named = path + QStringLiteral(": ");
        if (reason.startsWith(named))
            reason = reason.mid(named.size());
        throw QbError(Msg(246, path, reason));
    }
    // Starts from the caller's settings, so that members the file says nothing about, such as
    // those of an absent cover, have sensible values.
    auto data = std::make_unique<TProjectData>(current);
    TProjectReader(scope->xml(), path, paths).Read(*data, progress);
    if (paths == TProjectPaths::InsideFolder) {
        try {
            ConfineProjectPaths(*data, QFileInfo(path).absolutePath());
        } catch (const QbError &error) {
            // The reader adds the file's path to its own errors, but ConfineProjectPaths reports
            // the bare problem, so the path is added here.
            throw QbError(Msg(246, path, error.text()));
        }
    }
    return data;
}

// Rewrites every file path it handles to the folder plus the bare file name. Doing so twice
// changes nothing: "/m/Demo/p1.png" maps to itself, so paths the reader has already confined pass
// through unharmed. Throws QbError when an existing file used as a picture is none; the data may
// be partly rewritten by then and should be discarded.
void ConfineProjectPaths(TProjectData &data, const QString &folder)
{
    const QString inFolder = IncludeSlash(folder);
    const auto inside = [&](const QString &path) { return path.isEmpty() ? path : inFolder + FileNamePart(path); };
    // A file of the package named like a picture must be one: "id_rsa.png" is not copied into
    // an app as a page.
    const auto picture = [&](const QString &path) {
        const QString confined = inside(path);
        // A missing picture is no error: its confined path is kept, and a page can be shown as
        // missing. Only a file that is present is examined.
        if (IsExistingFile(confined)) {
            const QString problem = PictureProblem(confined, false);
            if (!problem.isEmpty())
                throw QbError(problem);
        }
        return confined;
    };
    // Files of the magazine as a whole: the package's own, or else this computer's default.
    const auto packed = [&](const QString &path) {
        // The difference from picture() is that a file the package lacks gives an empty path
        // instead of one that leads nowhere.
        const QString confined = picture(path);
        return IsExistingFile(confined) ? confined : QString();
    };

    TUser &settings = data.settings;
    // The icons may come with the package; where this computer keeps its keys and APKs is not
    // the package's to say.
    for (const TSettingField &field : ConfigFields()) {
        if (!field.isPath)
            continue;
        QString &value = settings.*field.text;
        // Keystore and APK paths are cleared even if the package holds a file of that name.
        // ApplyProjectSettings copies these rows as well, so the emptied values are what reaches
        // the settings it is given.
        value = field.isPicture ? packed(value) : QString();
    }
    settings.coverPath = packed(settings.coverPath);

    for (const std::unique_ptr<TImageInfo> &page : data.pages) {
        page->setResourceImage(picture(page->resourceImage()));
        // The PDF of a page kept whole; whatever the type says, the build may copy it.
        page->setResourceFile(inside(page->resourceFile()));
        page->setAudioFile(inside(page->audioFile()));
        TEmbeddedInfos &infos = page->embeddedInfos();
        for (int k = 0; k < infos.Count(); ++k) {
            TEmbeddedInfo *info = infos.getEmbeddedInfo(k);
            switch (info->kind()) {
            case TEmbeddedKind::Image: {
                auto *image = static_cast<TImageEmbeddedInfo *>(info);
                image->setResourceFile(picture(image->resourceFile()));
                break;
            }
            case TEmbeddedKind::Audio: {
                auto *audio = static_cast<TAudioEmbeddedInfo *>(info);
                // As in the reader, content of another resource type is no file path and must not
                // be cut down to a file name.
                if (audio->resourceType() == ert_FromFile)
                    audio->setResourceFile(inside(audio->resourceFile()));
                break;
            }
            case TEmbeddedKind::Video: {
                auto *video = static_cast<TVideoEmbeddedInfo *>(info);
                if (video->resourceType() == ert_FromFile)
                    video->setResourceFile(inside(video->resourceFile()));
                // As the reader does: the preview's setter composes a merged picture (into a
                // fresh file of its own), then the stored one is taken.
                const QString merged = picture(video->mergedImageFile());
                const QString preview = picture(video->previewImage());
                if (preview != video->previewImage()) {
                    video->setMergedImage(QString());
                    video->setPreviewImage(preview);
                }
                video->setMergedImage(merged);
                break;
            }
            case TEmbeddedKind::Gif: {
                auto *gif = static_cast<TGifEmbeddedInfo *>(info);
                // The confined frame paths are collected before the object is changed, since
                // clearFrame empties the list they are read from. The GIF is again set deferred,
                // so confining a package does not extract frames.
                QStringList frames;
                for (int f = 0; f < gif->frameCount(); ++f)
                    frames.append(inside(gif->getFrame(f)));
                gif->setResourceFileDeferred(inside(gif->resourceFile()));
                gif->clearFrame();
                for (const QString &frame : std::as_const(frames))
                    gif->addFrame(frame);
                break;
            }
            case TEmbeddedKind::Link:
            case TEmbeddedKind::Text:
                break;
            }
        }
    }
}

// Copies just the members named in the tables; anything else in settings, such as options that
// belong to the program and not to a project, is left alone. A project without a cover leaves, for
// example, the present author and in-app texts in place.
void ApplyProjectSettings(const TProjectData &data, TUser &settings)
{
    for (const TSettingField &field : ConfigFields())
        CopyField(field, data.settings, settings);
    if (data.hasCover) {
        for (const TSettingField &field : CoverOnlyFields())
            CopyField(field, data.settings, settings);
    }
}

// Changes the application name without loading the pages: the document is opened for reading, one
// element's text is replaced and the whole is saved again, so the other elements are carried over.
void WriteNameInProjectFile(const QString &path, const QString &name)
{
    TXmlScope scope(path, TXmlOpenMode::xhm_read_file);
    const QDomElement config = scope->RootNode().firstChildElement(QStringLiteral("config"));
    QDomElement element = config.firstChildElement(QStringLiteral("ApplicationName"));
    // Also covers a file without <config>, since a lookup in a null element gives a null element.
    // Nothing is saved then, and the element is not created.
    if (element.isNull())
        return;
    scope->ChangeValue(element, name);
    scope->Save();
}
