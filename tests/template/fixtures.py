"""Writes a small magazine's assets folder, as a build puts it into an APK: page pictures, a PDF page,
a GIF, a sound, images.xml, cover.xml and search.xml."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "template", "tools"))
from templatetool import write_png  # noqa: E402

# 3x5 digit glyphs, so page pictures show their number in screenshots.
DIGITS = {
    "1": ["010", "110", "010", "010", "111"], "2": ["111", "001", "111", "100", "111"],
    "3": ["111", "001", "111", "001", "111"], "4": ["101", "101", "111", "001", "001"],
    "5": ["111", "100", "111", "001", "111"], "6": ["111", "100", "111", "101", "111"],
    "7": ["111", "001", "010", "010", "010"], "8": ["111", "101", "111", "101", "111"],
    "9": ["111", "101", "111", "001", "111"], "0": ["111", "101", "101", "101", "111"],
    "C": ["111", "100", "100", "100", "111"],
}
COLOURS = [(255, 236, 200), (205, 232, 255), (220, 255, 210), (245, 215, 245), (255, 255, 210)]


def page_picture(path, label, colour, width=300, height=400):
    cell = max(1, width // 15)
    x0, y0 = (width - 3 * cell * len(label) - cell * (len(label) - 1)) // 2, height // 8

    def pixel(x, y):
        for k, ch in enumerate(label):
            gx, gy = (x - x0 - k * 4 * cell) // cell, (y - y0) // cell
            if 0 <= gx < 3 and 0 <= gy < 5 and x >= x0 + k * 4 * cell and y >= y0 and DIGITS[ch][gy][gx] == "1":
                return (40, 40, 90, 255)
        if y > height // 2 + 10 and (y // 12) % 2 == 0 and width // 10 < x < width - width // 10:
            return (170, 170, 170, 255)  # "text lines"
        return colour + (255,)

    write_png(path, width, height, pixel)


def gif(path, size=16):
    """A two-frame animated GIF, coded with a clear code every two pixels so all codes stay 3 bits."""
    def frame(colour_index):
        codes, pixels = [], [colour_index] * (size * size)
        for k in range(0, len(pixels), 2):
            codes.append(4)
            codes.extend(pixels[k:k + 2])
        codes.append(5)
        bits, nbits, out = 0, 0, bytearray()
        for c in codes:
            bits |= c << nbits
            nbits += 3
            while nbits >= 8:
                out.append(bits & 255)
                bits >>= 8
                nbits -= 8
        if nbits:
            out.append(bits & 255)
        blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
        return (b"\x21\xf9\x04\x04\x14\x00\x00\x00" + b"\x2c" + struct.pack("<HHHH", 0, 0, size, size) + b"\x00" +
                b"\x02" + blocks + b"\x00")

    data = b"GIF89a" + struct.pack("<HH", size, size) + b"\x81\x00\x00"
    data += bytes([255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0])
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00" + frame(0) + frame(1) + b"\x3b"
    with open(path, "wb") as f:
        f.write(data)


def wav(path, seconds=0.5, rate=8000):
    n = int(seconds * rate)
    samples = bytes(128 + (40 if (i // 10) % 2 else -40) for i in range(n))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8))
        f.write(b"data" + struct.pack("<I", n) + samples)


def pdf(path):
    """Two A5 pages drawn by Ghostscript; page 1 is the one the magazine ships (blue but for a
    white strip at the top)."""
    ps = ("/Helvetica findfont 36 scalefont setfont "
          "0.85 0.9 1 setrgbcolor 0 0 420 560 rectfill 0 0 0.5 setrgbcolor 60 400 moveto (PDF page one) show "
          "/Helvetica findfont 18 scalefont setfont 60 340 moveto (Quarterly harvest report) show "
          "60 260 moveto (Notes on plant-) show 60 236 moveto (ing and pruning) show showpage "
          "0 0 0 setrgbcolor 60 400 moveto (PDF page two) show showpage")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=420",
                    "-dDEVICEHEIGHTPOINTS=595", "-dFIXEDMEDIA", "-o", path, "-c", ps],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def text_pdf(path, pages, lines=100):
    """A PDF of pages full of text lines, as a manual's: each page's text layer comes in several
    parts."""
    ps = ["/Times-Roman findfont 9 scalefont setfont"]
    for p in range(pages):
        for line in range(lines):
            ps.append("40 %d moveto (Page %d line %d: the handling of configuration files and options) show"
                      % (800 - line * 7.5, p + 1, line + 1))
        ps.append("showpage")
    a4_pdf(path, ps)


def a4_pdf(path, ps):
    """Writes the PostScript lines as an A4 PDF with Ghostscript, through a file: its command line
    is too short for pages of text."""
    with open(path + ".ps", "w") as f:
        f.write("\n".join(ps))
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4", "-o", path,
                    path + ".ps"], check=True, stdout=subprocess.DEVNULL)
    os.remove(path + ".ps")


def page_jpeg(pdf_path, path, long_side=2048):
    """The first page of an A4 PDF as a JPEG of long_side pixels, as the builder ships a magazine's
    first PDF page to show before pdf.js has drawn it."""
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=jpeg", "-dJPEGQ=80",
                    "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-r%.3f" % (long_side * 72 / 842.0),
                    "-dFirstPage=1", "-dLastPage=1", "-o", path, pdf_path], check=True, stdout=subprocess.DEVNULL)


def cdata(text):
    return "<![CDATA[" + text + "]]>"


TEXTS = {
    "start": "Begin reading", "ok": "OK", "cancel": "Cancel", "return": "Back", "cover": "Home",
    "author": "About the author", "blog": "Our blog", "contact": "Write to us", "website": "Web site",
    "description": "About", "bookmark": "Bookmark", "addbookmark": "Add bookmark",
    "firstpage": "This is the first page.", "lastpage": "This is the last page.", "bitmapoom": "Out of memory",
    "nextnotready": "Next page is not ready", "error": "Error", "inputnumber": "Input page number",
    "nosdcard": "No storage", "nonumber": "Page numbering does not exist.",
    "delbookmark": "Do you want to delete this bookmark?", "needtitle": "Input title", "flipSound": "Flip sound",
    "pageMusic": "Page music", "leftWallpaper": "Set left page as wallpaper",
    "rightWallpaper": "Set right page as wallpaper", "setWallpaper": "Do you want to set this page as wallpaper?",
    "bookmarks": "Bookmarks", "contents": "Table of contents", "search": "Find", "night": "Night reading",
    "gotopage": "Go to a page", "wallpaper": "Make it the wallpaper", "delete": "Remove", "page": "Page",
    "document": "Part", "language": "en-GB", "notfound": "No page has it.",
}


def images_xml(publish_id="", ad_position=0, rtl=False, page_count=5):
    def obj(kind, left, top, width, height, extra="", text=""):
        return ('<embedded embeddedType="%d" left="%.6f" top="%.6f" width="%.6f" height="%.6f" transparency="100"%s>%s'
                "</embedded>" % (kind, left, top, width, height, extra, cdata(text)))

    page1 = [obj(0, 0.1, 0.55, 0.8, 0.06, ' linkType="0"', "2"),
             obj(1, 0.1, 0.66, 0.8, 0.1, ' fontType="1" fontSize="10.00" fontColor="-65536" bold="True" italic="False"'
                 ' underline="True" fillBackground="True" backgroundColor="-1"', "Red bold words\nsecond line"),
             obj(0, 0.1, 0.8, 0.8, 0.06, ' linkType="1"', "www.example.org/news"),
             # Two tiny neighbouring page links, as PDFs make them (a few pixels each).
             obj(0, 0.40, 0.30, 0.02, 0.015, ' linkType="0"', "3"),
             obj(0, 0.45, 0.30, 0.02, 0.015, ' linkType="0"', "4")]
    page2 = [obj(2, 0.1, 0.55, 0.3, 0.2, ' imageSource="embedded_image2_1.png" clickType="0"', "0"),
             obj(3, 0.5, 0.55, 0.4, 0.08, ' resourceType="0"', "embedded_audio2_2.wav"),
             obj(5, 0.5, 0.7, 0.2, 0.15, "", "embedded_gif2_3.gif")]
    # A PDF link to "page 2 of the PDF", which is not part of this magazine: the builder wrote -1.
    page3 = [obj(0, 0.1, 0.3, 0.5, 0.1, ' linkType="0"', "-1")]
    page4 = [obj(4, 0.1, 0.55, 0.8, 0.3, ' resourceType="1" previewImage="embedded_preview4_1.png"',
                 "http://127.0.0.1:9/missing.mp4")]
    pages = [
        (0, 0, "image1.png", "thumbnail1.png", "audio1.wav", page1),
        (0, 0, "image2.png", "thumbnail2.png", "", page2),
        (1, 0, "pdffile1.pdf", "", "", page3),
        (0, 0, "image4.png", "", "", page4),
        (0, 0, "image5.png", "thumbnail5.png", "", []),
    ]
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<images publishId="%s" ApplicationName="Harvest Monthly" adPosition="%d" showThumbnail="true" '
           'textDirection="%d">' % (publish_id, ad_position, 1 if rtl else 0)]
    for kind, index, src, thumb, audio, objs in pages[:page_count]:
        out.append('<image imageType="%d" imageIndex="%d" imageSource="%s" thumbnailSource="%s" imageAudio="%s">'
                   "<embeddeds>%s</embeddeds></image>" % (kind, index, src, thumb, audio, "".join(objs)))
    out.append("</images>")
    return "\n".join(out)


def plain_images_xml(name, pages):
    """images.xml of pages without objects or audio: (imageType, imageIndex, source, thumbnail), and
    for a PDF page with a picture drawn by the builder, the picture's name fifth."""
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<images publishId="" ApplicationName="%s" adPosition="0" showThumbnail="true" textDirection="0">' % name]
    for page in pages:
        kind, index, src, thumb = page[:4]
        picture = ' pictureSource="%s"' % page[4] if len(page) > 4 else ""
        out.append('<image imageType="%d" imageIndex="%d" imageSource="%s" thumbnailSource="%s" imageAudio=""%s>'
                   "<embeddeds/></image>" % (kind, index, src, thumb, picture))
    out.append("</images>")
    return "\n".join(out)


def cover_xml(add_cover=True, lock=True, orientation=0):
    intl = "".join("<%s>%s</%s>" % (k, cdata(v), k) for k, v in TEXTS.items())
    flag = lambda b: "true" if b else "false"  # noqa: E731
    return ('<?xml version="1.0" encoding="utf-8"?><configs>'
            "<addCover>%s</addCover><showAuthor>true</showAuthor><showBlog>true</showBlog>"
            "<showContact>true</showContact><coverImage>%s</coverImage><lockOrientation>%s</lockOrientation>"
            "<orientationType>%d</orientationType><needAudio>true</needAudio><international>%s</international>"
            "<author>%s</author><website>%s</website><description>%s</description>"
            '<custom><property key="Editor" value="Ana Lind"/><property key="Issue" value="&lt;b&gt;7&lt;/b&gt;"/>'
            "</custom><blogurl>%s</blogurl><contactemail>%s</contactemail></configs>"
            % (flag(add_cover), cdata("cover.png"), flag(lock), orientation, intl, cdata("Mara Quill"),
               cdata("http://example.org/mara"), cdata("First line<br>Second <i>line</i>"),
               cdata("http://blog.example.org"), cdata("editor@example.org")))


SEARCH = [
    "Spring planting starts early this year.",
    "Tools for the orchard and the greenhouse.",
    "Quarterly harvest\nPDF page one\nQuarterly harvest report\nNotes on planting and pruning",
    "Recipes with apples.",
    "Index and credits.",
]


def search_xml():
    return ('<?xml version="1.0" encoding="utf-8"?><search>' +
            "".join('<page index="%d">%s</page>' % (i, cdata(t)) for i, t in enumerate(SEARCH)) + "</search>")


def write_media(folder):
    os.makedirs(folder, exist_ok=True)
    for n in (1, 2, 4, 5):
        page_picture(os.path.join(folder, "image%d.png" % n), str(n), COLOURS[n - 1])
    for n in (1, 2, 5):
        page_picture(os.path.join(folder, "thumbnail%d.png" % n), str(n), COLOURS[n - 1], 40, 50)
    page_picture(os.path.join(folder, "cover.png"), "C", (250, 250, 250))
    page_picture(os.path.join(folder, "embedded_image2_1.png"), "1", (120, 200, 120), 90, 120)
    page_picture(os.path.join(folder, "embedded_preview4_1.png"), "4", (30, 30, 30), 320, 180)
    gif(os.path.join(folder, "embedded_gif2_3.gif"))
    wav(os.path.join(folder, "audio1.wav"))
    wav(os.path.join(folder, "embedded_audio2_2.wav"))
    pdf(os.path.join(folder, "pdffile1.pdf"))


CONTENTS = [(0, 0, "Spring"), (2, 1, "Harvest report"), (4, 0, "Index")]


def contents_xml(entries=CONTENTS):
    """The table of contents as the builder writes it from PDF outlines: (page, level, title)."""
    return ('<?xml version="1.0" encoding="utf-8"?><contents>' +
            "".join('<entry page="%d" level="%d">%s</entry>' % (p, lv, cdata(t)) for p, lv, t in entries) +
            "</contents>")


def write_data_files(folder, contents=False, **options):
    if contents:
        with open(os.path.join(folder, "contents.xml"), "w", encoding="utf-8") as f:
            f.write(contents_xml())
    cover_options = {k: options.pop(k) for k in ("add_cover", "lock", "orientation") if k in options}
    for name, text in (("images.xml", images_xml(**options)), ("cover.xml", cover_xml(**cover_options)),
                       ("search.xml", search_xml())):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


PROJECT_TEXTS = ["start", "ok", "cancel", "return", "cover", "author", "blog", "contact", "website", "description",
                 "bookmark", "addbookmark", "firstpage", "lastpage", "bitmapoom", "nextnotready", "error",
                 "inputnumber", "nosdcard", "nonumber", "delbookmark", "needtitle"]


def write_project(folder, name="Harvest Monthly", page_count=5, pdf_at=1, add_cover=True,
                  description="Gardens, orchards<br>and the people who tend them", pictures=None,
                  search_texts=None):
    """A saved project of page_count picture pages (the page at pdf_at, 0-based, shows page 1 of a
    PDF shipped whole; None: none), a cover and icons; page 1 carries a page link to page 3 and a web
    link, and the picture pages have search texts. pictures: the pages' picture files, instead of
    pictures drawn here; search_texts: the pages' search texts. Answers the project file's path."""
    os.makedirs(folder, exist_ok=True)

    def path(name_):
        return os.path.join(folder, name_)

    page_picture(path("cover.png"), "C", (250, 250, 250))
    page_picture(path("icon.png"), "1", (200, 230, 200), 96, 96)
    if pdf_at is not None:
        pdf(path("report.pdf"))
    link = ('<embedded embeddedType="0" parent_width="300" parent_height="400" left="%d" top="%d" width="150" '
            'height="100" transparency="100" linkType="%d">%s</embedded>')
    pages = []
    for n in range(page_count):
        if pictures:
            picture = pictures[n]
        else:
            picture = path("p%d.png" % (n + 1))
            page_picture(picture, str(n + 1), COLOURS[n % len(COLOURS)])
        pdf_page = n == pdf_at
        objects = ""
        if n == 0:
            objects = (link % (0, 300, 0, cdata("2"))) + (link % (150, 300, 1, cdata("example.org/harvest")))
        words = "" if pdf_page else "Page %d notes on tomatoes and pruning of roses%s" % (
            n + 1, " and quinces" if n == 2 else "")
        if search_texts:
            words = search_texts[n]
        pages.append('<image imageShow="%s" imageType="%d" imageSource="%s" imageIndex="0" imageAudio="">'
                     '<searchText>%s</searchText><embeddeds>%s</embeddeds></image>'
                     % (picture, 1 if pdf_page else 0, path("report.pdf") if pdf_page else picture, cdata(words),
                        objects))

    def fields(pairs):
        return "".join("<%s>%s</%s>" % (k, cdata(str(v)), k) for k, v in pairs)

    config = fields([("ApplicationName", name), ("VersionCode", 1), ("VersionName", "1.0"),
                     ("packageName", "harvest"), ("PackagePrefix", "com.example"), ("LoadingIcon", path("icon.png")),
                     ("ApplicationIcon", path("icon.png")), ("CreateThumbnail", 0), ("magazineType", 0),
                     ("textDirection", 0)])
    flag = lambda b: "True" if b else "False"  # noqa: E731
    cover = (fields([("addCover", flag(add_cover)), ("showAuthor", "True"), ("showBlog", "True"),
                     ("showContact", "True"), ("coverImage", path("cover.png")), ("lockOrientation", "False"),
                     ("orientationType", 0), ("needAudio", "false")]) +
             "<international>" + fields([(k, TEXTS[k]) for k in PROJECT_TEXTS]) + "</international>" +
             fields([("author", "Ann Author"), ("website", "example.org"), ("description", description)]) +
             '<custom><property key="Issue" value="7"/></custom>' +
             fields([("blogurl", "blog.example.org"), ("contactemail", "ann@example.org")]))
    project = path("magazine.xml")
    with open(project, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<project><config>%s</config><cover>%s</cover>'
                '<images>%s</images></project>\n' % (config, cover, "".join(pages)))
    return project
