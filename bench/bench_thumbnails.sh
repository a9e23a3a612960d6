#!/usr/bin/env bash
# vexa-cli thumbnails over 200 generated photos: a cold run (every picture drawn by the server) and a warm run
# (every picture from the cache). Usage: bench_thumbnails.sh VEXA-CLI VEXA-TEST-PHOTOS [COUNT [WIDTH HEIGHT]]
set -eu
cli=$1
photos_tool=$2
count=${3:-200}
width=${4:-1600}
height=${5:-1200}
work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$work/home XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$work/photos"
trap 'rm -rf "$work"' EXIT

"$photos_tool" "$work/photos" "$count" "$width" "$height"
"$cli" scan "$work/photos.vexa" --root "$work/photos" >/dev/null 2>&1

run() { # label
    local start end
    start=$(date +%s.%N)
    "$cli" thumbnails "$work/photos.vexa" --cache "$work/photos.vexath" >/dev/null 2>"$work/err"
    end=$(date +%s.%N)
    tail -1 "$work/err"
    awk -v l="$1" -v s="$start" -v e="$end" -v n="$count" \
        'BEGIN { printf "%-5s %8.3f s  %8.1f thumbnails/s\n", l, e - s, n / (e - s) }'
}
echo "$count photos of ${width}x${height}, thumbnails of 150x150"
run cold
run warm
