#!/bin/bash
# The editor as the DLL shows it in a real window under Wine (captured by
# zrhost from the screen) against the same editor composed natively in
# software: identical outside the title, which only the platform's text
# renderer draws.  The capture is also compared with the stored reference
# (ZR_UPDATE_REFERENCES=1 replaces it instead).
#   editor_picture.sh WINE_RUN ZRHOST DLL EDITOR_PICTURE WORKDIR REFERENCE.png
set -eu
wine_run=$1 zrhost=$2 dll=$3 native=$4 work=$5 reference=$6
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
rm -f "$work/editor-wine.png" "$work/editor-native.png"
set +e
"$wine_run" "$zrhost" editor "$dll" "$work/editor-wine.png"
rc=$?
set -e
[ $rc -eq 77 ] && exit 77
[ $rc -eq 0 ] || { echo "zrhost could not capture the editor ($rc)" >&2; exit 1; }
"$native" "$work/editor-native.png"
# The title: 10, 10, 160 x 12.
python3 "$here/compare_pictures.py" "$work/editor-wine.png" "$work/editor-native.png" --ignore 10,10,170,22
python3 "$here/compare_pictures.py" "$work/editor-wine.png" "$reference" --reference
echo "editor picture: the window shows the composed editor"
