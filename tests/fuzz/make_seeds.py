#!/usr/bin/env python3
"""Writes the starting inputs of one fuzz target into a folder: make_seeds.py TARGET FOLDER.

Seeds are made here rather than committed, so the repository holds no binary inputs."""
import io
import os
import shutil
import sys
import zipfile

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
    return {"good": b"spring.qbx\\x" + good, "dots": b"...qbx\\x" + good, "climb": b"a\\..qbx\\x" + bad}


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    if target == "projectfile":
        seeds = {"project.xml": PROJECT.encode()}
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
