#!/usr/bin/env bash
# Builds the two app templates from the sources in this folder into the program folder tree:
#   dist/Resources/ZodeZevizera/       (no ads)
#   dist/Resources/ZodeZevizeraAdMob/  (ad banner slot)
# and writes builder/uTemplateNumbers.h from what was built. The output is byte-for-byte the
# same on every run, so a clean `git status` after running it shows the committed templates
# are current. Needs: aapt, android-framework-res, libsmali-java (smali), python3.
#
#   template/build.sh                 build both templates
#   template/build.sh --update-pdfjs  first refresh template/vendor/pdfjs-dist from npm
#   template/build.sh --out DIR       build into DIR/Resources and DIR/uTemplateNumbers.h instead
#                                     (the tests compare such a build with the committed files)
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
RESOURCES=$ROOT/dist/Resources
HEADER=$ROOT/builder/uTemplateNumbers.h
KEY_FILE=$RESOURCES/template.key
UPDATE_PDFJS=0
while [ $# -gt 0 ]; do
  case $1 in
    --update-pdfjs) UPDATE_PDFJS=1 ;;
    --out) shift; mkdir -p "$1/Resources"; RESOURCES=$(cd "$1" && pwd)/Resources; HEADER=$(dirname "$RESOURCES")/uTemplateNumbers.h ;;
    *) echo "build.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
FRAMEWORK=/usr/share/android-framework-res/framework-res.apk
PDFJS_VERSION=3.11.174
TOOL=(python3 "$HERE/tools/templatetool.py")

if [ $UPDATE_PDFJS = 1 ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "pdfjs-dist@$PDFJS_VERSION" >/dev/null && tar xzf pdfjs-dist-*.tgz)
  # The legacy build runs on older Android WebViews too.
  cp "$tmp/package/legacy/build/pdf.min.js" "$tmp/package/legacy/build/pdf.worker.min.js" \
     "$tmp/package/LICENSE" "$HERE/vendor/pdfjs-dist/"
  echo "pdfjs-dist $PDFJS_VERSION (legacy/build)" > "$HERE/vendor/pdfjs-dist/VERSION"
  rm -rf "$tmp"
fi

for tool in aapt smali python3 unzip; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -f "$FRAMEWORK" ] || { echo "build.sh: $FRAMEWORK is missing (android-framework-res)" >&2; exit 1; }
[ -f "$KEY_FILE" ] || { echo "build.sh: the cipher key file $KEY_FILE is missing" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

build_template() {
  local name=$1 ads=$2
  local w=$WORK/$name out=$RESOURCES/$name
  mkdir -p "$w/res/drawable" "$w/res/raw" "$w/res/layout" "$w/gen" "$w/smali"
  cp -R "$HERE/res/." "$w/res/"
  # aapt wants the manifest under its own name.
  cp "$HERE/manifest/$name.xml" "$w/AndroidManifest.xml"
  "${TOOL[@]}" pictures "$w/res/drawable" "$w/res/raw"
  cp "$HERE/vendor/pdfjs-dist/pdf.min.js" "$w/res/raw/pdfjs.js"
  cp "$HERE/vendor/pdfjs-dist/pdf.worker.min.js" "$w/res/raw/pdfjs_worker.js"

  # Resource ids depend only on the resource names, so a first pass with a stand-in page
  # gives the ids that the page and the code are then filled with.
  echo "stand-in" > "$w/res/raw/reader.html"
  aapt package -f -M "$w/AndroidManifest.xml" -S "$w/res" -I "$FRAMEWORK" -J "$w/gen"
  local rjava
  rjava=$(find "$w/gen" -name R.java)
  cp "$rjava" "$w/R.java"
  "${TOOL[@]}" page "$w/R.java" "$HERE/reader" "$ads" "$w/res/raw/reader.html"
  (cd "$HERE/smali" && find . -name '*.smali') | while read -r f; do
    mkdir -p "$w/smali/$(dirname "$f")"
    "${TOOL[@]}" fill "$w/R.java" "$HERE/smali/$f" "$w/smali/$f"
  done

  rm -rf "$w/gen" && mkdir "$w/gen"
  aapt package -f -M "$w/AndroidManifest.xml" -S "$w/res" -I "$FRAMEWORK" -J "$w/gen" -F "$w/res.apk"
  cmp -s "$w/R.java" "$(find "$w/gen" -name R.java)" || { echo "build.sh: resource ids moved" >&2; exit 1; }
  smali assemble --jobs 1 --api 19 -o "$w/classes.dex" "$w/smali"

  rm -rf "$out"
  # lib/ stays empty: any entry in it, even a dot file, reads as a native-code ABI to the stores.
  # Git keeps no empty folder, so the program-folder build creates it (tests/template/CMakeLists.txt).
  mkdir -p "$out/lib"
  (cd "$out" && unzip -q "$w/res.apk")
  chmod -R u=rwX,go=rX "$out"
  "${TOOL[@]}" rc4 "$KEY_FILE" "$w/classes.dex" "$out/classes_reg.dex"
}

build_template ZodeZevizera 0
build_template ZodeZevizeraAdMob 1
"${TOOL[@]}" header "$HEADER" "$RESOURCES/ZodeZevizera" "$RESOURCES/ZodeZevizeraAdMob"
"${TOOL[@]}" check "$HEADER" "$RESOURCES/ZodeZevizera" "$RESOURCES/ZodeZevizeraAdMob"
