#!/usr/bin/env python3
"""Writes the starting inputs of one fuzz target into a folder: make_seeds.py TARGET FOLDER.

Seeds are made here rather than committed, so the repository holds no binary inputs."""
import io
import os
import shutil
import struct
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

PROJECT = """<?xml version="1.0" encoding="utf-8"?>
<project><config><ApplicationName><![CDATA[Spring]]></ApplicationName><VersionCode><![CDATA[3]]></VersionCode>
<packageName><![CDATA[com.example.spring]]></packageName></config>
<cover><addCover><![CDATA[True]]></addCover><showAuthor>False</showAuthor><showBlog>0</showBlog><showContact>1</showContact><coverImage><![CDATA[C:\\mags\\cover.png]]></coverImage>
<lockOrientation><![CDATA[False]]></lockOrientation><orientationType><![CDATA[0]]></orientationType>
<needAudio><![CDATA[false]]></needAudio><international><start><![CDATA[Start]]></start></international>
<author>Ann</author><custom><property key="a" value="b"/></custom><blogurl>http://b</blogurl></cover>
<images><image imageShow="page1.png" imageType="0" imageSource="" imageIndex="0" imageAudio="../a.mp3">
<searchText><![CDATA[words]]></searchText><embeddeds>
<embedded embeddedType="0" parent_width="800.00" parent_height="600.00" left="1.00" top="2.00" width="3.00" height="4.00" transparency="100" linkType="1"><![CDATA[http://example.com]]></embedded>
<embedded embeddedType="1" parent_width="800.00" parent_height="600.00" left="1.00" top="2.00" width="3.00" height="4.00" transparency="100" fontType="0" fontSize="12" fontColor="0" bold="True" italic="False" underline="False" fillBackground="False" backgroundColor="16777215"><![CDATA[Hello]]></embedded>
<embedded embeddedType="2" parent_width="1" parent_height="1" left="0" top="0" width="1" height="1" imageSource="/etc/hostname" clickType="-1"><![CDATA[]]></embedded>
<embedded embeddedType="3" parent_width="1" parent_height="1" left="0" top="0" width="1" height="1" resourceType="0"><![CDATA[sound.mp3]]></embedded>
<embedded embeddedType="4" parent_width="1" parent_height="1" left="0" top="0" width="1" height="1" resourceType="0" previewImage="p.png" mergedImage="m.png"><![CDATA[v.mp4]]></embedded>
<embedded embeddedType="5" parent_width="1" parent_height="1" left="0" top="0" width="1" height="1" resourceFile="a.gif" interval="100"><frames><frame><![CDATA[f0.png]]></frame></frames></embedded>
</embeddeds></image></images></project>
"""

# A package's project file that names files of the receiver everywhere a path goes, a page kept
# whole without its page index, and empty paths.
HOSTILE = """<?xml version="1.0" encoding="utf-8"?>
<project><config><ApplicationName><![CDATA[Taken]]></ApplicationName>
<LoadingIcon><![CDATA[../outside/icon.png]]></LoadingIcon><ApplicationIcon><![CDATA[C:\\Users\\old\\icon.png]]></ApplicationIcon>
<ThumbnailIcon><![CDATA[]]></ThumbnailIcon><keyStorePath><![CDATA[/root/.android/debug.keystore]]></keyStorePath>
<newKeyStorePath><![CDATA[../outside/new.keystore]]></newKeyStorePath><apkPath><![CDATA[/etc/passwd]]></apkPath></config>
<cover><addCover>True</addCover><showAuthor>False</showAuthor><showBlog>False</showBlog><showContact>False</showContact>
<coverImage><![CDATA[]]></coverImage><lockOrientation>False</lockOrientation><needAudio>false</needAudio>
<international/><custom/></cover>
<images><image imageShow="page1.png" imageType="1" imageSource="/etc/hostname"/>
<image imageShow="../outside/page1.png" imageType="0" imageSource="" imageIndex="0" imageAudio="/etc/hostname"><embeddeds>
<embedded embeddedType="2" imageSource="../outside/cover.png" clickType="0"><![CDATA[2]]></embedded>
<embedded embeddedType="3" resourceType="1"><![CDATA[/etc/hostname]]></embedded>
<embedded embeddedType="4" resourceType="0" previewImage="cover.png" mergedImage=""><![CDATA[/etc/hostname]]></embedded>
<embedded embeddedType="4" resourceType="1" previewImage="/etc/hostname" mergedImage="../outside/m.png"><![CDATA[https://example.org/v.mp4]]></embedded>
<embedded embeddedType="5" resourceFile="" interval="100"><frames><frame><![CDATA[/etc/hostname]]></frame></frames></embedded>
</embeddeds></image></images></project>
"""

LINKS = """<?xml version="1.0" encoding="utf-8"?>
<pages><page pageIndex="0" linkType="1" left="0.1" top="0.2" width="0.3" height="0.4"><![CDATA[http://example.com]]></page>
<page pageIndex="1" linkType="0" left="1e-3" top="0" width="1" height="1"><![CDATA[2]]></page></pages>
"""


def package_seeds():
    """Archives prefixed by the package name (FuzzedDataProvider ends a string at a backslash)."""
    def archive(entries):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as z:
            for name, body, method in entries:
                z.writestr(zipfile.ZipInfo(name), body, compress_type=method)
        return data.getvalue()
    good = archive([("project.xml", PROJECT, zipfile.ZIP_DEFLATED), ("page1.png", b"\x89PNG\r\n", zipfile.ZIP_STORED)])
    bad = archive([("../x.xml", "x", zipfile.ZIP_STORED), ("a\\b.xml", "y", zipfile.ZIP_DEFLATED)])
    return {"good": b"spring.qbx\\x" + good, "dots": b"...qbx\\x" + good, "climb": b"a\\..qbx\\x" + bad,
            "nested": b"nested.qbx\\x" + nested_zip(), "zip64": b"big.qbx\\x" + raw_zip(
                [(b"project.xml", PROJECT.encode()), (b"page1.png", b"\x89PNG\r\n")], zip64=True)}


def local_record(name, data, zip64=False):
    """A local header of a stored entry and its data; in the ZIP64 form the sizes are in the extra field."""
    extra = struct.pack("<HHQQ", 1, 16, len(data), len(data)) if zip64 else b""
    size = 0xFFFFFFFF if zip64 else len(data)
    return (struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, 0, 0, 0, 0, zlib.crc32(data), size, size,
                        len(name), len(extra)) + name + extra + data)


def raw_zip(entries, zip64=False, body=None, offsets=None):
    """A zip of stored entries written byte by byte: (name, data) pairs laid out one after the other, or
    the caller's body with each entry's local header at the given offset."""
    if body is None:
        body, offsets = b"", []
        for name, data in entries:
            offsets.append(len(body))
            body += local_record(name, data, zip64)
    directory = b""
    for (name, data), offset in zip(entries, offsets):
        extra = struct.pack("<HHQQQ", 1, 24, len(data), len(data), offset) if zip64 else b""
        size = 0xFFFFFFFF if zip64 else len(data)
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45 if zip64 else 20, 45 if zip64 else 20, 0, 0, 0,
                                 0, zlib.crc32(data), size, size, len(name), len(extra), 0, 0, 0, 0,
                                 0xFFFFFFFF if zip64 else offset) + name + extra
    count, at = len(entries), len(body)
    if zip64:
        end64 = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(directory), at)
        locator = struct.pack("<IIQI", 0x07064B50, 0, at + len(directory), 1)
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
        return body + directory + end64 + locator + end
    return body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), at, 0)


def nested_zip():
    """Entries whose data lie inside one another: each stores the next one's header and data."""
    project = (b"project.xml", PROJECT.encode())
    body = local_record(*project)
    tail, chain = b"k" * 4096, []
    for i in range(8, 0, -1):
        name = b"p%d.png" % i
        chain.insert(0, (name, tail))
        tail = local_record(name, tail)
    offsets, offset = [0], len(body)
    for name, _ in chain:
        offsets.append(offset)
        offset += 30 + len(name)
    return raw_zip([project] + chain, body=body + tail, offsets=offsets)


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    if target == "projectfile":
        seeds = {"project.xml": PROJECT.encode(), "hostile.xml": HOSTILE.encode()}
    elif target == "pdflinks":
        seeds = {"links.xml": LINKS.encode()}
    elif target == "package":
        seeds = package_seeds()
    elif target == "manifest":
        for template in ("ZodeZevizera", "ZodeZevizeraAdMob"):
            shutil.copy(os.path.join(ROOT, "dist", "Resources", template, "AndroidManifest.xml"),
                        os.path.join(folder, template))
        return
    else:
        sys.exit("unknown fuzz target " + target)
    for name, body in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(body)


if __name__ == "__main__":
    main()
