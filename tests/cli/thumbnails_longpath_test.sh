#!/usr/bin/env bash
# vexa-cli thumbnails over photos whose paths are longer than the request record's field (300 and 4000 bytes,
# the same for their first 262): each gets the thumbnail of its own photo, the same as a copy of that photo at a
# short path gets, never that of the file at its first 258 bytes; a second run finds both in the cache, and the
# cache does not grow from run to run.
set -u
cli=$1
photos_tool=$2
. "$(dirname "$0")/opticor_test_env.sh"
cleanup() {
    stop_servers
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
repeat() { printf "%${2}s" "" | tr ' ' "$1"; }

mkdir -p "$work/photos" "$work/short"
"$photos_tool" "$work/photos" 3 640 480 || fail "photos not written"

# A folder of 262 bytes holds both long paths; the file at their first 258 bytes is a third photo.
root=$work/long
common=$root/$(repeat d $((262 - ${#root} - 1)))
short_folder=$common/$(repeat g $((300 - 262 - 1 - 11)))
deep=$common
while [ ${#deep} -lt $((4000 - 200 - 11)) ]; do deep=$deep/$(repeat e 200); done
deep=$deep/$(repeat f $((4000 - 11 - ${#deep} - 1)))
mkdir -p "$short_folder" "$deep"
a=$short_folder/long-a.jpg
b=$deep/long-b.jpg
[ ${#a} -eq 300 ] && [ ${#b} -eq 4000 ] || fail "paths of ${#a} and ${#b} bytes"
cp "$work/photos/photo-0000.jpg" "$a"
cp "$work/photos/photo-0001.jpg" "$b"
cp "$work/photos/photo-0002.jpg" "${common:0:258}"
cp "$work/photos/photo-0000.jpg" "$work/short/long-a.jpg"
cp "$work/photos/photo-0001.jpg" "$work/short/long-b.jpg"

"$cli" scan "$work/long.vexa" --root "$root" >/dev/null 2>&1 || fail "scan long"
"$cli" scan "$work/short.vexa" --root "$work/short" >/dev/null 2>&1 || fail "scan short"
"$cli" thumbnails "$work/short.vexa" --cache "$work/short.vexath" --out "$work/out-short" jpg >/dev/null 2>"$work/err" \
    && grep -q "^2 件のサムネイルを読み込みました。" "$work/err" || fail "short paths: $(cat "$work/err")"

cache=$work/long.vexath
"$cli" thumbnails "$work/long.vexa" --cache "$cache" --out "$work/out-long" jpg >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "cold run exited $status: $(cat "$work/err")"
grep -q "^2 件のサムネイルを読み込みました。" "$work/err" || fail "cold run: $(cat "$work/err")"
for name in long-a.jpg.png long-b.jpg.png; do
    cmp -s "$work/out-long/$name" "$work/out-short/$name" || fail "$name is not the thumbnail of its own photo"
done
[ "$(header_count "$cache")" = 2 ] || fail "cold run: the cache counts $(header_count "$cache") slots"
size=$(stat -c %s "$cache")
[ "$size" -eq $((25 + 2 * slot)) ] || fail "cold run: the cache is $size bytes"

# From a copy of the command in a folder without the server: both come from the cache.
mkdir "$work/alone"
cp "$cli" "$work/alone/vexa-cli"
for run in 1 2; do
    "$work/alone/vexa-cli" thumbnails "$work/long.vexa" --cache "$cache" --out "$work/out-warm" jpg \
        >/dev/null 2>"$work/err"
    status=$?
    [ $status -eq 0 ] || fail "warm run $run exited $status: $(cat "$work/err")"
    grep -q "^2 件のサムネイルを読み込みました。" "$work/err" || fail "warm run $run not from the cache: $(cat "$work/err")"
    [ "$(header_count "$cache")" = 2 ] && [ "$(stat -c %s "$cache")" -eq "$size" ] \
        || fail "warm run $run grew the cache to $(header_count "$cache") slots"
done
cmp -s "$work/out-warm/long-b.jpg.png" "$work/out-short/long-b.jpg.png" || fail "the cache gives another picture"

[ $failures -eq 0 ] && echo "all long-path thumbnail tests passed"
exit $((failures > 0))
