#!/usr/bin/env bash
# vexa-cli thumbnails with the real thumbnail server over generated photos: the cache file fills, a second run is
# served from the cache, the written PNGs show the photos, a killed server does not hang the command, Ctrl+C
# leaves a cache whose header describes complete slots, and runs sharing the server all get every picture.
set -u
cli=$1
photos_tool=$2
. "$(dirname "$0")/opticor_test_env.sh"
no_servers() {
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(cat "$proc/comm" 2>/dev/null)" = "Opticor.ex_" ] || continue
        tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qxF "XDG_RUNTIME_DIR=$runtime" && return 1
    done
    return 0
}
cleanup() {
    [ -n "${bg:-}" ] && kill -9 "$bg" 2>/dev/null
    stop_servers
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
    local limit=$(($1 * 10)); shift
    for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}
# server_of PID: the server the command started, once it runs.
server_of() { pgrep -P "$1" -x Opticor.ex_ >/dev/null; }

mkdir -p "$work/photos" "$work/many"
"$photos_tool" "$work/photos" 30 640 480 || fail "photos not written"
"$photos_tool" "$work/many" 150 1600 1200 || fail "photos not written"
"$cli" scan "$work/photos.vexa" --root "$work/photos" >/dev/null 2>&1 || fail "scan photos"
"$cli" scan "$work/many.vexa" --root "$work/many" >/dev/null 2>&1 || fail "scan many"

# Usage errors name what is wrong.
"$cli" thumbnails "$work/photos.vexa" >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q -- "--cache" "$work/err" || fail "missing --cache: $(cat "$work/err")"
"$cli" thumbnails "$work/photos.vexa" --cache "$work/c" --size 150 >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q "150" "$work/err" || fail "bad --size: $(cat "$work/err")"
echo "not a cache" >"$work/notes.txt"
"$cli" thumbnails "$work/photos.vexa" --cache "$work/notes.txt" >/dev/null 2>"$work/err"
[ $? -eq 3 ] && [ "$(cat "$work/notes.txt")" = "not a cache" ] || fail "foreign file used as cache: $(cat "$work/err")"

# Without the server beside the program, pictures the cache does not hold cannot be made: a failed run.
mkdir -p "$work/alone"
cp "$cli" "$work/alone/vexa-cli"
"$work/alone/vexa-cli" thumbnails "$work/photos.vexa" --cache "$work/alone.vexath" photo-0001 >/dev/null 2>"$work/err"
[ $? -eq 1 ] && grep -q "Opticor.ex_" "$work/err" || fail "missing server not reported: $(cat "$work/err")"

# Cold run: every photo goes through the server into the cache and out as a PNG.
cache=$work/photos.vexath
"$cli" thumbnails "$work/photos.vexa" --cache "$cache" --out "$work/out" photo >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "cold run exited $status: $(cat "$work/err")"
grep -q "読込：" "$work/err" || fail "no progress on standard error"
grep -q "^30 件のサムネイルを読み込みました。" "$work/err" || fail "cold run summary: $(cat "$work/err")"
[ "$(header_count "$cache")" = 30 ] || fail "cache header counts $(header_count "$cache") slots"
[ "$(stat -c %s "$cache")" -eq $((25 + 30 * slot)) ] || fail "cache file is $(stat -c %s "$cache") bytes"
[ "$(ls "$work/out" | wc -l)" -eq 30 ] || fail "$(ls "$work/out" | wc -l) PNGs written"
[ "$(head -c 8 "$work/out/photo-0000.jpg.png" | od -An -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "not a PNG"
wait_for 30 no_servers || fail "the server was not closed at the end"
if command -v python3 >/dev/null; then
    # photo 0: 640 x 480 fits as 150 x 112, black bands above and below, a white square at its top-left quarter.
    python3 - "$work/out/photo-0000.jpg.png" <<'PY' || fail "PNG does not show the photo"
import sys, zlib, struct
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", data[pos + 8:pos + 18])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
raw = zlib.decompress(idat)
stride = 1 + 3 * width
def pixel(x, y):
    return tuple(raw[y * stride + 1 + 3 * x:y * stride + 4 + 3 * x])
assert (width, height, depth, colour) == (150, 150, 8, 2), (width, height, depth, colour)
assert all(v < 16 for v in pixel(75, 5)), pixel(75, 5)  # band above
assert all(v > 230 for v in pixel(37, 19 + 28)), pixel(37, 47)  # the white square
assert pixel(120, 100)[0] > 100 > pixel(120, 100)[1], pixel(120, 100)  # the red of photo 0's gradient
PY
fi

# Warm run from a copy of the command in a folder without the server: everything comes from the cache.
mkdir "$work/alone"
cp "$cli" "$work/alone/vexa-cli"
"$work/alone/vexa-cli" thumbnails "$work/photos.vexa" --cache "$cache" >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "warm run exited $status: $(cat "$work/err")"
grep -q "^30 件のサムネイルを読み込みました。" "$work/err" || fail "warm run not served from the cache: $(cat "$work/err")"
[ "$(header_count "$cache")" = 30 ] || fail "warm run changed the slot count"
# Without the server and without a cached picture, each entry is told as failed, and the command ends.
"$work/alone/vexa-cli" thumbnails "$work/photos.vexa" --cache "$work/other.vexath" >/dev/null 2>"$work/err"
grep -q "^0 件のサムネイルを読み込みました（30 件は作れませんでした）。" "$work/err" \
    || fail "missing server: $(cat "$work/err")"

# The server killed in the middle of the run: the command goes on with a new server and ends.
cache=$work/many.vexath
"$cli" thumbnails "$work/many.vexa" --cache "$cache" >/dev/null 2>"$work/err" &
bg=$!
if wait_for 60 server_of $bg; then
    wait_for 60 bash -c "[ \$(stat -c %s '$cache' 2>/dev/null || echo 0) -gt $((25 + 5 * slot)) ]"
    kill -9 "$(pgrep -P $bg -x Opticor.ex_)"
else
    fail "no server started"
fi
if wait_for 120 bash -c "! kill -0 $bg 2>/dev/null"; then
    wait $bg
    status=$?
    [ $status -eq 0 ] || fail "run with a killed server exited $status: $(cat "$work/err")"
    count=$(header_count "$cache")
    [ "$count" -ge 148 ] || fail "only $count of 150 cached after the server was killed: $(tail -3 "$work/err")"
else
    fail "the command hangs after its server was killed"
fi
bg=

# Ctrl+C: the command stops, its header describes complete slots, and the next run goes on from there.
cache=$work/interrupted.vexath
"$cli" thumbnails "$work/many.vexa" --cache "$cache" >/dev/null 2>"$work/err" &
bg=$!
wait_for 60 bash -c "[ \$(stat -c %s '$cache' 2>/dev/null || echo 0) -gt $((25 + 3 * slot)) ]" || fail "nothing cached"
kill -INT $bg
if wait_for 60 bash -c "! kill -0 $bg 2>/dev/null"; then
    wait $bg
    status=$?
    [ $status -eq 130 ] || fail "interrupted run exited $status: $(cat "$work/err")"
    count=$(header_count "$cache")
    [ "$count" -ge 1 ] && [ "$(stat -c %s "$cache")" -ge $((25 + count * slot)) ] \
        || fail "after Ctrl+C the header counts $count slots in $(stat -c %s "$cache") bytes"
    "$cli" thumbnails "$work/many.vexa" --cache "$cache" >/dev/null 2>"$work/err" \
        && grep -q "^150 件のサムネイルを読み込みました。" "$work/err" \
        || fail "run after Ctrl+C: $(cat "$work/err")"
    [ "$(header_count "$cache")" = 150 ] || fail "cache not completed after Ctrl+C"
else
    fail "Ctrl+C does not stop the command"
fi
bg=

# Four runs share one server: one, asking for a third of the photos, usually leaves while the others still wait.
# Its close must not end the server under them, and a request cut off by a server's end goes to a new server:
# every other run gets every picture. Several rounds, as the order of the runs is left to the machine.
for round in 1 2 3; do
    pids=()
    for run in 1 2 3 4; do
        words=photo
        [ $run -eq 1 ] && words=photo-000
        "$cli" thumbnails "$work/photos.vexa" --cache "$work/shared-$round-$run.vexath" $words >/dev/null \
            2>"$work/err-$run" &
        pids+=($!)
    done
    for run in 1 2 3 4; do
        wait "${pids[$((run - 1))]}"
        status=$?
        [ $status -eq 0 ] || fail "round $round, run $run exited $status: $(tail -1 "$work/err-$run")"
    done
    grep -q "^10 件のサムネイルを読み込みました。" "$work/err-1" || fail "round $round, short run: $(tail -1 "$work/err-1")"
    for run in 2 3 4; do
        grep -q "^30 件のサムネイルを読み込みました。" "$work/err-$run" \
            || fail "round $round, run $run lost pictures: $(tail -1 "$work/err-$run")"
        [ "$(header_count "$work/shared-$round-$run.vexath")" = 30 ] || fail "round $round, run $run cached fewer"
    done
done
wait_for 30 no_servers || fail "the server outlived the last of the shared runs"

[ $failures -eq 0 ] && echo "all thumbnail command tests passed"
exit $((failures > 0))
