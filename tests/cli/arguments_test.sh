#!/usr/bin/env bash
# vexa-cli's command line as every command reads it: help and version, "--option=value", "--", usage errors that
# name the option, and one meaning per exit status.
set -u
cli=$(realpath "$1")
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

mkdir -p "$work/tree/sub" "$work/-dash"
touch "$work/tree/report.txt" "$work/tree/sub/memo.txt" "$work/tree/--help" "$work/tree/-x.txt"
cat=$work/cat.vexa
expect_status 0 "$cli" scan "$cat" --root "T=$work/tree"

# Each command's help: status 0, its own usage line on standard output, nothing else's, the exit statuses.
for command in scan info search thumbnails update-check; do
    for asked in "$command --help" "$command -h" "$command $cat --help" "help $command"; do
        # shellcheck disable=SC2086 # the words of the case
        expect_status 0 "$cli" $asked
        grep -q "^使い方：vexa-cli $command " "$work/out" || fail "$asked: $(head -1 "$work/out")"
        for other in scan info search thumbnails update-check; do
            [ "$other" = "$command" ] && continue
            grep -q "^vexa-cli $other " "$work/out" && fail "$asked shows the help of $other"
        done
        grep -q '終了ステータス' "$work/out" || fail "$asked: no exit statuses"
        [ -s "$work/err" ] && fail "$asked: wrote to standard error: $(cat "$work/err")"
    done
done

# The whole help names every command and every status; the version is the build's.
expect_status 0 "$cli" --help
for word in scan info search thumbnails update-check '  0 ' '  1 ' '  2 ' '  3 ' '  130 '; do
    grep -q -- "$word" "$work/out" || fail "help lacks '$word'"
done
expect_status 0 "$cli" --version
grep -Eqx 'vexa-cli [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "version: $(cat "$work/out")"

# "--option=value" reads as "--option value".
expect_status 0 "$cli" search "$cat" --format name --sort name --asc
cp "$work/out" "$work/spaced"
expect_status 0 "$cli" search "$cat" --format=name --sort=name --asc
cmp -s "$work/out" "$work/spaced" || fail "--opt=value differs: $(cat "$work/out")"
expect_status 0 "$cli" search "$cat" --format=asis --columns=name,size memo
[ "$(grep -o $'\t' "$work/out" | wc -l)" -eq 2 ] && grep -q $'^memo.txt\t0' "$work/out" || fail "--columns=: $(cat "$work/out")"
expect_status 0 "$cli" search "$cat" --option=/k .txt --format=name
[ "$(sort "$work/out" | tr '\n' ,)" = "-x.txt,memo.txt,report.txt," ] || fail "--option=: $(cat "$work/out")"
expect_status 0 "$cli" scan "$work/limited.vexa" "--root=T=$work/tree" --limit=0
expect_status 0 "$cli" info "$work/limited.vexa"
grep -q '制限件数：0' "$work/out" || fail "--limit=0: $(cat "$work/out")"

# After "--" nothing is an option: a word may look like one, a catalogue may start with "-".
expect_status 0 "$cli" search "$cat" --format name -- --help
[ "$(cat "$work/out")" = "--help" ] || fail "-- --help as a word: $(cat "$work/out")"
expect_status 0 "$cli" search "$cat" --format name -- -x
[ "$(cat "$work/out")" = "-x.txt" ] || fail "-- -x as a word: $(cat "$work/out")"
cp "$cat" "$work/-dash/-c.vexa"
(cd "$work/-dash" && expect_status 0 "$cli" info -- -c.vexa)

# Usage errors: status 2, the option or value named, the command's help pointed to, nothing on standard output.
# command line | what the message names
while IFS='|' read -r line named; do
    # shellcheck disable=SC2086 # the words of the case
    expect_status 2 "$cli" $line
    grep -q -- "$named" "$work/err" || fail "$line: '$named' not named: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$line: wrote $(cat "$work/out")"
    command=${line%% *}
    case $command in
        scan | info | search | thumbnails | update-check)
            grep -q "vexa-cli $command --help" "$work/err" || fail "$line: help not pointed to: $(cat "$work/err")" ;;
    esac
done <<EOF
scan $cat --bogus|--bogus
scan $cat --bogus=1|--bogus
scan $cat --limit|--limit
scan $cat --limit=x|x
scan $cat --no-limit=yes|--no-limit
scan $cat $cat|$cat
info $cat --bogus|--bogus
info $cat $cat|$cat
info|カタログファイル
search $cat --bogus|--bogus
search $cat -q|-q
search $cat --max|--max
search $cat --max=0|--max
search $cat --asc=1|--asc
search $cat -0=1|-0=1
search $cat --sort=colour|colour
thumbnails $cat --cache|--cache
thumbnails $cat --cache=|--cache
thumbnails $cat --bogus --cache $work/c.vexath|--bogus
update-check --url|--url
update-check --url=|--url
update-check --bogus|--bogus
update-check extra|extra
frobnicate|frobnicate
--bogus|--bogus
EOF

# One meaning per status: 1 nothing found or a server not reached, 3 a file that cannot be read or written.
expect_status 1 "$cli" search "$cat" nothing-like-this
expect_status 1 "$cli" update-check --url http://127.0.0.1:9/version64.txt
expect_status 3 "$cli" search "$work/none.vexa"
expect_status 3 "$cli" info "$work/tree"
expect_status 3 "$cli" search "$cat" --queries "$work/none.txt"
expect_status 3 "$cli" scan "$work/no-folder/new.vexa" "--root=$work/tree"
grep -q 'new.vexa' "$work/err" || fail "unwritable catalogue not named: $(cat "$work/err")"

# --out is made only once there is a picture to write; a folder above it that is missing is told at once.
expect_status 1 "$cli" thumbnails "$cat" --cache "$work/c.vexath" --out "$work/pictures" nothing-like-this
[ -e "$work/pictures" ] && fail "--out made for no result"
expect_status 3 "$cli" thumbnails "$cat" --cache "$work/c.vexath" --out "$work/missing/pictures"
grep -q 'missing/pictures' "$work/err" || fail "--out below a missing folder not named: $(cat "$work/err")"
grep -q '読込' "$work/err" && fail "--out below a missing folder told only after the run"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
