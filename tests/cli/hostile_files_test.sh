#!/usr/bin/env bash
# vexa-cli against what a careless or hostile user puts where a catalogue is read or saved, and against odd
# search folder paths and names.
set -u
cli=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache # saved name ranks stay in the test's own folder
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs the command with a time limit (a command that waits on a FIFO would never end) and checks its status.
expect_status() { # expected, then the command
    local expected=$1; shift
    timeout 60 "$@" >"$work/out" 2>"$work/err" </dev/null
    local status=$?
    [ "$status" -eq "$expected" ] || fail "$* exited $status, expected $expected: $(cat "$work/err")"
}
what_is() { # the kind of what stands at a path, and a link's target
    if [ -L "$1" ]; then echo "link $(readlink "$1")"
    elif [ -p "$1" ]; then echo fifo
    elif [ -S "$1" ]; then echo socket
    elif [ -d "$1" ]; then echo folder
    elif [ -f "$1" ]; then echo "file $(head -c 4 "$1")"
    elif [ -e "$1" ]; then echo special
    else echo nothing; fi
}

tree=$work/tree
mkdir -p "$tree/docs/sub" "$work/cwd/inner"
touch "$tree/docs/a.txt" "$tree/docs/sub/b.txt" "$tree/docs/"$'line\nbreak.txt' "$tree/docs/"$'bell\a\x1b[31mred'
"$cli" scan "$work/good.vexa" --root "D=$tree/docs" 2>/dev/null || fail "first scan"

# What stands at the catalogue's path: a link is saved through, anything not a catalogue (an empty file aside)
# is refused with status 3 (a file that cannot be written) before the scan and left as it was.
# case | how it is made | status | what stands there afterwards | what stands at other afterwards
cases=(
    "nothing|:|0|file vexa|nothing"
    "an empty file|: >\$at|0|file vexa|nothing"
    "a catalogue|cp good.vexa \$at|0|file vexa|nothing"
    "a link to a catalogue|cp good.vexa other; ln -s other \$at|0|link other|file vexa"
    "a dangling link|ln -s other \$at|0|link other|file vexa"
    "a text file|echo notes >\$at|3|file note|nothing"
    "a link to a text file|echo notes >other; ln -s other \$at|3|link other|file note"
    "a FIFO|mkfifo \$at|3|fifo|nothing"
    "a link to a FIFO|mkfifo other; ln -s other \$at|3|link other|fifo"
    "a socket|python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \$at|3|socket|nothing"
    "a folder|mkdir \$at|3|folder|nothing"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what make status after other <<<"$c"
    rm -rf "$work/at.vexa" "$work/other"
    (cd "$work" && at=at.vexa && eval "$make") || fail "$what: could not be made"
    expect_status "$status" "$cli" scan "$work/at.vexa" --root "D=$tree/docs"
    [ "$(what_is "$work/at.vexa")" = "$after" ] || fail "$what: $(what_is "$work/at.vexa") at the path"
    [ "$(what_is "$work/other")" = "$other" ] || fail "$what: $(what_is "$work/other") at the link's target"
    if [ "$status" -eq 3 ]; then
        grep -q 'at.vexa」を保存できません' "$work/err" || fail "$what: message $(cat "$work/err")"
        grep -q '総数' "$work/err" && fail "$what: scanned before refusing"
    fi
done
if [ "$(id -u)" -eq 0 ]; then
    rm -f "$work/null"
    mknod "$work/null" c 1 3
    expect_status 3 "$cli" scan "$work/null" --root "D=$tree/docs"
    [ -c "$work/null" ] || fail "a device node was replaced"
else
    echo "note: not root, so a device node at the catalogue's path is not tried"
fi
# A rescan through a link reads and saves the catalogue it leads to.
cp "$work/good.vexa" "$work/target.vexa"
ln -s target.vexa "$work/linked.vexa"
expect_status 0 "$cli" scan "$work/linked.vexa"
[ "$(what_is "$work/linked.vexa")" = "link target.vexa" ] || fail "rescan through a link replaced the link"

# Special files and files too large to read are refused at once, with status 3 and their name.
mkfifo "$work/fifo"
printf 'a\n' >"$work/queries"
reads=(
    "info $work/fifo"
    "search $work/fifo a"
    "scan $work/fifo"
    "thumbnails $work/fifo --cache $work/c.vexath"
    "info /dev/zero"
    "info $tree"
    "search $work/good.vexa --queries $work/fifo"
    "search $work/good.vexa --queries /dev/zero"
    "search $work/good.vexa --queries $tree"
)
for r in "${reads[@]}"; do
    # shellcheck disable=SC2086 # the words of the case
    expect_status 3 "$cli" $r
    grep -Eq "fifo|zero|tree" "$work/err" || fail "$r: no name in $(cat "$work/err")"
    grep -q 'bad_alloc' "$work/err" && fail "$r: ran out of memory"
done
head -c 3000000 /dev/zero | timeout 60 "$cli" search "$work/good.vexa" --queries - >/dev/null 2>"$work/err"
[ $? -eq 3 ] || fail "a line without end on standard input: $(cat "$work/err")"
grep -q '標準入力' "$work/err" || fail "standard input not named: $(cat "$work/err")"
printf 'a.txt\nb.txt\n' | "$cli" search "$work/good.vexa" --queries - --format name >"$work/out" 2>&1
[ "$(cat "$work/out")" = $'a.txt\n\nb.txt' ] || fail "queries from standard input: $(cat "$work/out")"

# Damaged headers and search folder paths that point elsewhere than they read: status 3, the file and the reason.
craft() { # source, destination, python expression over data (bytearray) and path (the root's path, bytes)
    python3 - "$1" "$2" "$tree/docs" "$3" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
path = sys.argv[3].encode()
def text(p):
    u = p.decode('utf-8', 'surrogateescape').encode('utf-16-le', 'surrogatepass')
    return struct.pack('<i', len(u)) + u
def root(p):  # the folder's path and the root's name, both
    return bytearray(bytes(data).replace(text(path), text(p)))
data = eval(sys.argv[4])
open(sys.argv[2], 'wb').write(data)
PY
}
# case | python expression | reason
damaged=(
    "another magic|data[:3] + b'X' + data[4:]|カタログファイルではありません"
    "all zero|bytearray(len(data))|カタログファイルではありません"
    "version 4|data[:4] + b'\\x04' + data[5:]|バージョン 4"
    "version 0|data[:4] + b'\\x00' + data[5:]|バージョン 0"
    "relative root|root(path[1:])|絶対パス"
    "dot-dot root|root(path + b'/../../etc')|絶対パス"
    "dot root|root(path + b'/.')|絶対パス"
    "doubled delimiter|root(path.replace(b'/docs', b'//docs'))|絶対パス"
    "trailing delimiter|root(path + b'/')|絶対パス"
    "NUL in the root|root(path + b'\\x00x')|絶対パス"
)
for d in "${damaged[@]}"; do
    IFS='|' read -r what expression reason <<<"$d"
    craft "$work/good.vexa" "$work/bad.vexa" "$expression" || fail "$what: not crafted"
    cmp -s "$work/good.vexa" "$work/bad.vexa" && fail "$what: crafting changed nothing"
    for command in info search; do
        expect_status 3 "$cli" $command "$work/bad.vexa"
        grep -q "bad.vexa」を読み込めません：.*$reason" "$work/err" || fail "$what ($command): $(cat "$work/err")"
    done
done
craft "$work/good.vexa" "$work/same.vexa" "root(path)"
expect_status 0 "$cli" info "$work/same.vexa"

# Search folders as the user gives them: empty is wrong, a missing folder or a file is told, a relative path
# is kept absolute and normal.
expect_status 2 "$cli" scan "$work/r.vexa" --root ""
expect_status 2 "$cli" scan "$work/r.vexa" --root "N="
[ -e "$work/r.vexa" ] && fail "a catalogue was saved for an empty root"
expect_status 0 "$cli" scan "$work/r.vexa" --root "M=$work/missing" --root "F=$tree/docs/a.txt"
grep -q "検索フォルダーがありません.*$work/missing" "$work/err" || fail "missing folder not told: $(cat "$work/err")"
grep -q "フォルダーではありません.*a.txt" "$work/err" || fail "file as a folder not told: $(cat "$work/err")"
(cd "$work/cwd/inner" && expect_status 0 "$cli" scan ../../r.vexa --root "../../tree/./docs/sub/..")
expect_status 0 "$cli" info "$work/r.vexa"
grep -q $'\tdocs\t'"$tree/docs"$'\t' "$work/out" || grep -q $'docs\t'"$tree/docs"$'\t' "$work/out" \
    || fail "relative root not normalised: $(cat "$work/out")"
expect_status 0 "$cli" search "$work/r.vexa" --folder "$tree/docs" --format name
grep -qx 'a.txt' "$work/out" || fail "--folder with the real path: $(cat "$work/out")"

# Names with control characters: raw into a pipe, NUL-terminated with -0, escaped on a terminal.
expect_status 0 "$cli" search "$work/good.vexa" line --format name
[ "$(cat "$work/out")" = $'line\nbreak.txt' ] || fail "raw name into a pipe: $(cat "$work/out")"
expect_status 0 "$cli" search "$work/good.vexa" -0 --format name
[ "$(tr -cd '\0' <"$work/out" | wc -c)" -eq 5 ] || fail "-0 records: $(od -c "$work/out")"
tr '\0\n' '\n|' <"$work/out" | grep -qx 'line|break.txt' || fail "-0 record with a newline: $(od -c "$work/out")"
if command -v script >/dev/null; then
    script -qec "$cli search $work/good.vexa --format name" /dev/null >"$work/tty" 2>&1
    grep -q 'line\\nbreak.txt' "$work/tty" || fail "newline not escaped on a terminal: $(od -c "$work/tty" | head)"
    grep -q 'bell\\a\\033\[31mred' "$work/tty" || fail "escape not escaped on a terminal: $(od -c "$work/tty" | head)"
    grep -q $'\x1b' "$work/tty" && fail "an escape character reached the terminal"
else
    echo "note: no script program, so the output to a terminal is not tried"
fi
"$cli" --help | grep -q -- '--null' || fail "--null not in the help"

# --out naming a file says so.
touch "$work/picture-file"
expect_status 3 "$cli" thumbnails "$work/good.vexa" --cache "$work/c.vexath" --out "$work/picture-file"
grep -q 'picture-file' "$work/err" && grep -q 'ファイルです' "$work/err" || fail "--out on a file: $(cat "$work/err")"

# No temporary file is left beside any catalogue.
ls -A "$work" | grep -q '\.tmp-' && fail "temporary files left: $(ls -A "$work")"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
