#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the program needs.
set -euo pipefail
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# Run time of a build: zipalign, apksigner (v1-v3 signatures) and aapt, which brings aapt2 (app
# bundles); aapt, android-framework-res, libsmali-java and dexdump also build the app templates.
PKGS=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
      libqt6svg6 libpoppler-qt6-dev libzip-dev zipcmp zipmerge ziptool zip unzip
      ghostscript default-jdk-headless zipalign adb fonts-noto-core fonts-noto-mono
      aapt android-framework-res libsmali-java dexdump apksigner chromium
      xvfb xauth xfonts-base)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
