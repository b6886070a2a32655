"""Checks the committed app templates with the Android tools: they rebuild byte for byte from their
sources, the enciphered code file deciphers to the reader's dex, and an APK made from each template
(and from a copy patched the way the builder patches it) reads as the app it should be."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(ROOT, "template", "tools"))
import templatetool  # noqa: E402

RESOURCES = os.path.join(ROOT, "dist", "Resources")
KEY = os.path.join(RESOURCES, "template.key")
NAMES = ("ZodeZevizera", "ZodeZevizeraAdMob")


def header_numbers():
    text = open(os.path.join(ROOT, "builder", "uTemplateNumbers.h"), encoding="utf-8").read()
    out = {}
    for name, body in re.findall(r"namespace (ZodeZevizera\w*) \{(.*?)\}", text, re.S):
        out[name] = {k: int(v) for k, v in re.findall(r"constexpr int (\w+) = (\d+);", body)}
    return out


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


class TemplatePackageTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qb-template-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def make_apk(self, name, manifest=None):
        """Zips a template the way a build does: code deciphered, no data files needed to read it."""
        src = os.path.join(RESOURCES, name)
        apk = os.path.join(self.tmp, name + ".apk")
        with zipfile.ZipFile(apk, "w", zipfile.ZIP_DEFLATED) as z:
            for folder, _dirs, files in os.walk(src):
                for f in files:
                    path = os.path.join(folder, f)
                    rel = os.path.relpath(path, src)
                    if rel == "classes_reg.dex":
                        dex = os.path.join(self.tmp, "classes.dex")
                        templatetool.cmd_rc4(KEY, path, dex)
                        z.write(dex, "classes.dex")
                    elif rel == "AndroidManifest.xml" and manifest is not None:
                        z.writestr(rel, manifest)
                    else:
                        z.write(path, rel)
        return apk

    def test_rebuild_is_byte_for_byte_the_committed_files(self):
        run("bash", os.path.join(ROOT, "template", "build.sh"), "--out", self.tmp)
        for name in NAMES:
            fresh, committed = os.path.join(self.tmp, "Resources", name), os.path.join(RESOURCES, name)
            listing = lambda top: sorted(os.path.relpath(os.path.join(d, f), top)  # noqa: E731
                                         for d, _s, fs in os.walk(top) for f in fs)
            self.assertEqual(listing(fresh), listing(committed), name)
            for rel in listing(committed):
                with open(os.path.join(fresh, rel), "rb") as a, open(os.path.join(committed, rel), "rb") as b:
                    self.assertTrue(a.read() == b.read(), "%s/%s differs from a fresh build" % (name, rel))
        with open(os.path.join(self.tmp, "uTemplateNumbers.h"), "rb") as a, \
                open(os.path.join(ROOT, "builder", "uTemplateNumbers.h"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_code_file_deciphers_to_the_reader_dex(self):
        for name in NAMES:
            dex = os.path.join(self.tmp, name + ".dex")
            templatetool.cmd_rc4(KEY, os.path.join(RESOURCES, name, "classes_reg.dex"), dex)
            with open(dex, "rb") as f:
                self.assertEqual(f.read(8), b"dex\n035\0", name)
            classes = set(re.findall(r"Class descriptor\s*: '(\S+)'", run("dexdump", "-l", "plain", dex)))
            self.assertEqual(classes, {"Lorg/quillbox/reader/ReaderActivity;", "Lorg/quillbox/reader/ReaderBridge;",
                                       "Lorg/quillbox/reader/ReaderClient;", "Lorg/quillbox/reader/ReaderInsets;",
                                       "Lorg/quillbox/reader/ReaderBack;"})
            # The builder renames the package; nothing in the code may refer to it.
            with open(dex, "rb") as f:
                self.assertNotIn(b"placeholder", f.read())

    def test_template_apks_read_as_the_reader_app(self):
        for name in NAMES:
            badging = run("aapt", "dump", "badging", self.make_apk(name))
            self.assertIn("package: name='org.quillbox.placeholder.packagename' versionCode='1' "
                          "versionName='placeholder-version-name'", badging)
            self.assertIn("sdkVersion:'21'", badging)
            self.assertIn("targetSdkVersion:'36'", badging)
            self.assertIn("launchable-activity: name='org.quillbox.reader.ReaderActivity'  "
                          "label='Placeholder label shown to the user'", badging)
            self.assertIn("application-label:'Placeholder application label'", badging)
            self.assertIn("application-icon-160:'res/drawable-anydpi-v26/app_icon.xml'", badging)
            # lib/ holds no native code, so no device is filtered out by its ABI.
            self.assertNotRegex(badging, r"native-code: '.+'")
            lib = os.path.join(RESOURCES, name, "lib")
            self.assertEqual([f for _d, _s, fs in os.walk(lib) for f in fs], [])
            network_state = "uses-permission: name='android.permission.ACCESS_NETWORK_STATE'" in badging
            self.assertEqual(network_state, name.endswith("AdMob"), name)
            for drawable in ("load.png", "icon.png", "thumbnail.png"):
                self.assertTrue(os.path.isfile(os.path.join(RESOURCES, name, "res", "drawable", drawable)))

    def test_manifest_declares_what_target_36_requires(self):
        for name in NAMES:
            apk = self.make_apk(name)
            manifest = run("aapt", "dump", "xmltree", apk, "AndroidManifest.xml")
            self.assertRegex(manifest, r"android:exported\(0x01010010\)=\(type 0x12\)0xffffffff")
            self.assertRegex(manifest, r"android:usesCleartextTraffic\(0x010104ec\)=\(type 0x12\)0x0\n")
            self.assertIn("android:networkSecurityConfig", manifest)
            config = run("aapt", "dump", "xmltree", apk, "res/xml/network_security_config.xml")
            self.assertIn("E: base-config", config)
            self.assertIn("cleartextTrafficPermitted=(type 0x12)0x0", config)
            self.assertNotIn("domain-config", config)
            # The adaptive icon's foreground is the magazine's icon (drawable/icon.png, which the
            # builder replaces), set inside the layer's safe zone.
            icon = run("aapt", "dump", "xmltree", apk, "res/drawable-anydpi-v26/app_icon.xml")
            self.assertIn("E: adaptive-icon", icon)
            resources = run("aapt", "dump", "resources", apk)
            ids = dict((n, i) for i, n in re.findall(r"resource (0x[0-9a-f]+) \S+:drawable/(\w+):", resources))
            self.assertIn("=@%s" % ids["icon_foreground"], icon)
            inset = run("aapt", "dump", "xmltree", apk, "res/drawable/icon_foreground.xml")
            self.assertIn("=@%s" % ids["icon"], inset)

    def test_numbers_address_the_fields_the_builder_patches(self):
        numbers = header_numbers()
        for name in NAMES:
            data = bytearray(open(os.path.join(RESOURCES, name, "AndroidManifest.xml"), "rb").read())
            pool, _ = templatetool.string_pool(data, 8)
            n = numbers[name]
            # Same-length replacements keep the layout, so the pool can be patched in place here.
            news = {"PackageIndex": "com.harvest.monthly.magazine.xxxxxxxx", "AppIndex": "Harvest Monthly app label...",
                    "ShowIndex": "Harvest Monthly shown label..........", "VersionNameIndex": "2.5-spring-edition-xxxx"}
            for key, text in news.items():
                old = pool[n[key]]
                new = (text + "x" * len(old))[:len(old)]
                encoded = old.encode("utf-16-le")
                self.assertEqual(data.count(encoded), 1, old)
                at = data.index(encoded)
                data[at:at + len(encoded)] = new.encode("utf-16-le")
                news[key] = new
            data[n["VersionCodePosition"]:n["VersionCodePosition"] + 4] = (300).to_bytes(4, "little")
            badging = run("aapt", "dump", "badging", self.make_apk(name, bytes(data)))
            self.assertIn("package: name='%s' versionCode='300' versionName='%s'"
                          % (news["PackageIndex"], news["VersionNameIndex"]), badging)
            self.assertIn("application-label:'%s'" % news["AppIndex"], badging)
            self.assertIn("label='%s'" % news["ShowIndex"], badging)


if __name__ == "__main__":
    unittest.main(verbosity=2)
