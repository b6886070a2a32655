#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the program needs; with --test also
# the tools that only the tests use (browser, Android asset tools, virtual display).
set -euo pipefail
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# Building.
PKGS=(build-essential cmake ninja-build pkg-config ccache
      qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev libpoppler-qt6-dev
      libzip-dev zipcmp zipmerge ziptool default-jdk-headless)
# Running: picture formats, PDF rendering, the Android tools the builder and the Tool menu call
# (zipalign, apksigner for the v1-v3 signatures, aapt which brings aapt2 for app bundles, adb),
# the fonts the program folder ships, and the GStreamer plugins behind page-audio preview (Qt
# Multimedia recommends but does not depend on them: base for ogg/wav and the converters, good for
# mp3 and the automatic sink, alsa and pulseaudio for the sound device).
PKGS+=(qt6-image-formats-plugins libqt6svg6 ghostscript zipalign apksigner aapt adb
       fonts-noto-core fonts-noto-mono
       gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
       gstreamer1.0-pulseaudio
       xdg-utils)  # xdg-open: help pages, folders and the preview in the desktop's programs
if [ "${1:-}" = "--test" ]; then
    # Testing: zip tools for fixtures, the template tool chain (aapt, android-framework-res, smali,
    # dexdump) that rebuilds the committed templates, headless Chromium for the reader,
    # and a virtual display for looking at windows.
    # The desktop files of the installed program are checked with the freedesktop tools: the
    # entry's validator, the MIME database, xdg-mime (through GLib's gio and the Perl tools),
    # xmllint; cpack's .deb takes its library dependencies from dpkg-shlibdeps (dpkg-dev).
    PKGS+=(zip unzip android-framework-res libsmali-java dexdump chromium
           xvfb xauth xfonts-base
           poppler-utils  # pdftoppm: the baseline of the PDF import benchmark
           desktop-file-utils shared-mime-info libglib2.0-bin libfile-mimeinfo-perl
           libxml2-utils dpkg-dev)
fi
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
# axe-core for the reader benchmark's accessibility pass, at the version bench/axe's lock file names
# (from the npm registry, with the machine's Node.js).
if [ "${1:-}" = "--test" ] && [ ! -f "$(dirname "$0")/../bench/axe/node_modules/axe-core/axe.min.js" ]; then
    (cd "$(dirname "$0")/../bench/axe" && npm ci --silent --no-audit --no-fund)
fi
