#!/usr/bin/env bash
# vexa-cli scan and info on a small tree, as a new user would try them.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache # saved name ranks stay in the test's own folder
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { # expected, then the command
    local expected=$1; shift
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq "$expected" ] || fail "$* exited $status, expected $expected: $(cat "$work/err")"
}

tree=$work/tree
mkdir -p "$tree/docs/日本語" "$tree/docs/.hidden/inner" "$tree/docs/many" "$tree/pics"
echo hello > "$tree/docs/日本語/ガイド.txt"
touch "$tree/docs/Report.TXT" "$tree/docs/.dotfile" "$tree/docs/.hidden/inner/x" "$tree/pics/a.jpg"
touch "$tree/docs/"$'caf\xe9.txt'
for i in $(seq 1 1500); do : >"$tree/docs/many/f$i"; done
ln -s .. "$tree/docs/many/loop"

# A new catalogue: docs holds 日本語, ガイド.txt, Report.TXT, café.txt, many, and 1001 entries of many;
# pics holds a.jpg.
expect_status 0 "$cli" scan "$work/cat.vexa" --root "文書=$tree/docs" --root "$tree/pics"
grep -qx '総数：1007' "$work/err" || fail "scan total: $(cat "$work/err")"
expect_status 0 "$cli" info "$work/cat.vexa"
grep -qx '件数：1007' "$work/out" || fail "info entries: $(cat "$work/out")"
grep -q $'文書\t'"$tree/docs"$'\t1006' "$work/out" || fail "info root count: $(cat "$work/out")"
grep -q $'pics\t'"$tree/pics"$'\t1' "$work/out" || fail "info second root: $(cat "$work/out")"
grep -q '制限件数：1000' "$work/out" || fail "info limit"
head -c 5 "$work/cat.vexa" | od -An -tx1 | grep -q '76 65 78 61 03' || fail "magic and version"

# A rescan keeps the search folders; options override the conditions.
expect_status 0 "$cli" scan "$work/cat.vexa" --no-limit --case-sensitive
grep -qx '総数：1507' "$work/err" || fail "rescan without limit: $(cat "$work/err")"
expect_status 0 "$cli" info "$work/cat.vexa"
grep -q '大文字と小文字を区別しない：いいえ' "$work/out" || fail "case condition kept"
grep -q 'フォルダーごとの件数を制限する：いいえ' "$work/out" || fail "limit condition kept"

# Wrong usage: status 2; unreadable catalogues: status 3; both with a message naming the file.
expect_status 2 "$cli"
expect_status 2 "$cli" scan
expect_status 2 "$cli" scan "$work/cat.vexa" --limit -3
expect_status 2 "$cli" scan "$work/cat.vexa" --bogus
expect_status 3 "$cli" scan "$work/none.vexa"
grep -q "none.vexa" "$work/err" || fail "missing catalogue not named"
expect_status 3 "$cli" info "$work/none.vexa"
size=$(stat -c %s "$work/cat.vexa")
head -c $((size / 2)) "$work/cat.vexa" >"$work/cut.vexa"
expect_status 3 "$cli" info "$work/cut.vexa"
grep -q "cut.vexa" "$work/err" || fail "damaged catalogue not named: $(cat "$work/err")"
cp "$work/cut.vexa" "$work/cut-before.vexa"
expect_status 3 "$cli" scan "$work/cut.vexa"
cmp -s "$work/cut.vexa" "$work/cut-before.vexa" || fail "a refused catalogue was changed"
printf 'vexa\002' >"$work/old.vexa"
expect_status 3 "$cli" info "$work/old.vexa"

# An old file keeps its folders and asks for a rescan.
"$cli" scan "$work/fresh.vexa" --root "P=$tree/pics" 2>/dev/null
python3 - "$work/fresh.vexa" "$work/old.vexa" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[4] = 2
open(sys.argv[2], 'wb').write(data)
PY
expect_status 0 "$cli" info "$work/old.vexa"
grep -q '旧バージョンのファイルが開かれました。再読み込みを行なって下さい。' "$work/err" || fail "old version message"
grep -q '件数：0' "$work/out" || fail "old version has no entries"

# Ctrl+C during a scan leaves the file as it was: interrupt at the first progress line of a big folder.
mkdir -p "$work/big"
(cd "$work/big" && seq -f 'file%.0f' 1 200000 | xargs touch)
cp "$work/cat.vexa" "$work/before.vexa"
"$cli" scan "$work/cat.vexa" --root "B=$work/big" 2>"$work/err" &
pid=$!
for _ in $(seq 1 500); do grep -q '総数' "$work/err" 2>/dev/null && break; sleep 0.01; done
kill -INT $pid
wait $pid
status=$?
if [ $status -eq 0 ]; then
    echo "note: the scan finished before the interrupt arrived; interrupt not checked"
else
    [ $status -eq 130 ] || fail "interrupted scan exited $status"
    grep -q '中断しました' "$work/err" || fail "interrupt message: $(cat "$work/err")"
    cmp -s "$work/cat.vexa" "$work/before.vexa" || fail "an interrupted scan changed the catalogue"
fi
"$cli" --help >"$work/help" || fail "help"
grep -q -- '--no-extension' "$work/help" || fail "help lists options"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
