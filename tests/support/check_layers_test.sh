#!/usr/bin/env bash
# The layer check passes on the tree as it is and catches each kind of bad include planted in a copy of it.
set -euo pipefail
source_root="$1"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
git -C "$source_root" ls-files support catalogue query channel thumbnails update | (cd "$source_root" && tar -cf - -T -) \
    | tar -xf - -C "$copy"
check="$source_root/tools/check-layers"
"$check" "$copy" || { echo "FAIL: the tree as it is was refused"; exit 1; }

# A standard header whose name begins with q is not Qt.
echo '#include <queue>' >>"$copy/query/KyCommand.cpp"
"$check" "$copy" || { echo "FAIL: <queue> was taken for Qt"; exit 1; }

plant() { # file, line, what the message must name
    cp "$copy/$1" "$copy/$1.orig"
    echo "$2" >>"$copy/$1"
    if output=$("$check" "$copy" 2>&1); then
        echo "FAIL: $2 in $1 passed"
        exit 1
    fi
    grep -qF "$3" <<<"$output" || { echo "FAIL: $2 in $1: $output"; exit 1; }
    mv "$copy/$1.orig" "$copy/$1"
}
plant support/KyHeap.h '#include <QString>' 'Qt or GLib'
plant catalogue/sorting/KyTextSort.cpp '#include <qglobal.h>' 'Qt or GLib'
plant channel/ComMem.cpp '#include <gio/gio.h>' 'Qt or GLib'
plant thumbnails/UKyDB.cpp '#include <glib.h>' 'Qt or GLib'
plant catalogue/KyFile.cpp '#include "query/KyCommand.h"' 'query/KyCommand.h'
plant support/KyStream.cpp '#include "catalogue/KyFile.h"' 'catalogue/KyFile.h'
plant channel/ComMem.h '#include "thumbnails/UKyDB.h"' 'thumbnails/UKyDB.h'
plant catalogue/search/KyKeyBytes.cpp '#include "ui/window/UnitMain.h"' 'ui/window/UnitMain.h'
plant update/KyVersionReply.cpp '#include "platform/KyShell.h"' 'platform/KyShell.h'
echo "ok"
