#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the program needs.
set -euo pipefail
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
PKGS=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
      libqt6svg6 libpoppler-qt6-dev libzip-dev zipcmp zipmerge ziptool zip unzip
      ghostscript default-jdk-headless zipalign adb fonts-noto-core fonts-noto-mono
      aapt android-framework-res libsmali-java dexdump apksigner chromium
      xvfb xauth xfonts-base
      poppler-utils)  # pdftoppm: the baseline of the PDF import benchmark
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
