#!/usr/bin/env bash
# vexa-cli search over a scanned tree of Japanese, full-width and ASCII names: result sets and orders of the
# modes and sorts, output formats, exit statuses and messages.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache # saved name ranks stay in the test's own folder
export TZ=UTC
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { # expected, then the command
    local expected=$1; shift
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq "$expected" ] || fail "$* exited $status, expected $expected: $(cat "$work/err")"
}
# expect_lines NAME EXPECTED-LINES: the last command's output, line for line.
expect_lines() {
    local name=$1 expected=$2
    if [ "$(cat "$work/out")" != "$expected" ]; then
        fail "$name:"$'\n'"--- expected"$'\n'"$expected"$'\n'"--- got"$'\n'"$(cat "$work/out")"
    fi
}
file() { # path, size in bytes, modification time
    head -c "$2" /dev/zero >"$1"
    touch -d "$3" "$1"
}

tree=$work/tree
docs=$tree/文書
mkdir -p "$docs/サブ/深い" "$tree/pics"
file "$docs/Report_2012.xls" 300 '2012-03-01 10:00:00'
file "$docs/ｒｅｐｏｒｔ２０１２.txt" 200 '2012-03-02 10:00:00'
file "$docs/REPORT-2012" 10 '2012-02-15 09:05:03'
file "$docs/report.XLS" 100 '2012-02-01 00:00:00'
file "$docs/report copy.doc" 5 '2011-01-01 08:00:00'
file "$docs/report copy old.docx" 7 '2010-06-01 08:00:00'
file "$docs/サブ/メモ 2012.txt" 1 '2013-05-05 12:34:56'
file "$docs/サブ/memo.tmp" 2 '2013-04-01 00:00:00'
file "$docs/サブ/深い/ａｂｃ.TXT" 3 '2008-01-01 00:00:00'
file "$tree/pics/a.jpg" 4 '2010-01-01 00:00:00'
file "$tree/pics/写真 2012.JPG" 6 '2012-07-07 07:07:07'
file "$tree/pics/"$'caf\xe9.txt' 1 '2009-09-09 00:00:00'
touch -d '2009-01-01 00:00:00' "$docs/サブ/深い"
touch -d '2013-12-01 00:00:00' "$docs/サブ"

cat=$work/cat.vexa
expect_status 0 "$cli" scan "$cat" --root "文書=$docs" --root "$tree/pics"

# The whole catalogue, newest first; the search-folder roots are never results.
expect_status 0 "$cli" search "$cat"
expect_lines "whole catalogue" "$docs/サブ
$docs/サブ/メモ 2012.txt
$docs/サブ/memo.tmp
$tree/pics/写真 2012.JPG
$docs/ｒｅｐｏｒｔ２０１２.txt
$docs/Report_2012.xls
$docs/REPORT-2012
$docs/report.XLS
$docs/report copy.doc
$docs/report copy old.docx
$tree/pics/a.jpg
$tree/pics/"$'caf\xe9.txt'"
$docs/サブ/深い
$docs/サブ/深い/ａｂｃ.TXT"

# Name words fold width and case; groups after "not" exclude; switches start kind groups.
while IFS='|' read -r query expected; do
    # shellcheck disable=SC2086 # the query is split into words on purpose, as typed
    "$cli" search "$cat" --format name $query >"$work/out" 2>"$work/err"
    got=$(tr '\n' ',' <"$work/out")
    [ "$got" = "$expected" ] || fail "query '$query': got '$got', expected '$expected'"
done <<'EOF'
re 2012|ｒｅｐｏｒｔ２０１２.txt,Report_2012.xls,REPORT-2012,
RE ２０１２|ｒｅｐｏｒｔ２０１２.txt,Report_2012.xls,REPORT-2012,
report not copy|ｒｅｐｏｒｔ２０１２.txt,Report_2012.xls,REPORT-2012,report.XLS,
report not copy old|ｒｅｐｏｒｔ２０１２.txt,Report_2012.xls,REPORT-2012,report.XLS,report copy.doc,
/k .doc .xls|Report_2012.xls,report.XLS,report copy.doc,report copy old.docx,
/K .jpg|写真 2012.JPG,a.jpg,
memo /k .tmp /n 2013|
2012 not /k .txt|メモ 2012.txt,ｒｅｐｏｒｔ２０１２.txt,
2012 /k not .txt|写真 2012.JPG,Report_2012.xls,REPORT-2012,
/k \folder|サブ,深い,
/k \folder .tmp|サブ,memo.tmp,深い,
/k not \file|サブ,深い,
NOT|
/種類 .txt /名前 ａｂｃ|ａｂｃ.TXT,
EOF
# A folder request is accepted and ignored.
"$cli" search "$cat" >"$work/all"
expect_status 0 "$cli" search "$cat" /folder abc
cmp -s "$work/out" "$work/all" || fail "/folder abc differs from the whole catalogue"

# A quoted word keeps its blank; an unclosed quote runs to the end; the ideographic space does not split
# (folded to a blank, it then stands for one).
expect_status 0 "$cli" search "$cat" --format name '"report copy"'
expect_lines "quoted phrase" "report copy.doc
report copy old.docx"
expect_status 1 "$cli" search "$cat" '"copy report"'
expect_status 0 "$cli" search "$cat" --format name '"copy old'
expect_lines "unclosed quote" "report copy old.docx"
expect_status 1 "$cli" search "$cat" 'copy　report'
[ ! -s "$work/out" ] || fail "an empty result printed something"
expect_status 0 "$cli" search "$cat" --format name 'report　copy'
expect_lines "ideographic space" "report copy.doc
report copy old.docx"

# The command option follows the box text after one blank.
expect_status 0 "$cli" search "$cat" --format name 2012 --option '/k .txt'
expect_lines "command option" "メモ 2012.txt
ｒｅｐｏｒｔ２０１２.txt"
expect_status 0 "$cli" search "$cat" --format name --option '/k .jpg'
expect_lines "option alone" "写真 2012.JPG
a.jpg"

# A folder alone is its folder view, by name with folders first; a query searches below it.
expect_status 0 "$cli" search "$cat" --format name --folder "$docs"
expect_lines "folder view" "サブ
report copy old.docx
report copy.doc
REPORT-2012
report.XLS
ｒｅｐｏｒｔ２０１２.txt
Report_2012.xls"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" 2012
expect_lines "search below a folder" "メモ 2012.txt
ｒｅｐｏｒｔ２０１２.txt
Report_2012.xls
REPORT-2012"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" 2012 --mode active
expect_lines "search in a folder's children" "ｒｅｐｏｒｔ２０１２.txt
Report_2012.xls
REPORT-2012"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs/サブ" --mode active
expect_lines "children newest first" "メモ 2012.txt
memo.tmp
深い"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs/サブ" --mode subdir
expect_lines "everything below, newest first" "メモ 2012.txt
memo.tmp
深い
ａｂｃ.TXT"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs/サブ/" --mode explorer --sort date
expect_lines "folder view by date" "メモ 2012.txt
memo.tmp
深い"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" --mode all 2012 --max 2
expect_lines "mode all drops the folder" "メモ 2012.txt
写真 2012.JPG"

# Sorts: each type in its own direction, --asc/--desc over it; a descending name result puts folders last.
expect_status 0 "$cli" search "$cat" --format name report --sort size
expect_lines "size, largest first" "Report_2012.xls
ｒｅｐｏｒｔ２０１２.txt
report.XLS
REPORT-2012
report copy old.docx
report copy.doc"
expect_status 0 "$cli" search "$cat" --format name report --sort size --asc
expect_lines "size ascending" "report copy.doc
report copy old.docx
REPORT-2012
report.XLS
ｒｅｐｏｒｔ２０１２.txt
Report_2012.xls"
# In a folder the query leaves the folder view first, so the sort goes to the search it ends in.
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" report --sort size --asc
expect_lines "size ascending in a folder" "report copy.doc
report copy old.docx
REPORT-2012
report.XLS
ｒｅｐｏｒｔ２０１２.txt
Report_2012.xls"
expect_status 0 "$cli" search "$cat" --format name report --sort date --asc
expect_lines "date ascending" "report copy old.docx
report copy.doc
report.XLS
REPORT-2012
Report_2012.xls
ｒｅｐｏｒｔ２０１２.txt"
name_up="深い
サブ
ａｂｃ.TXT
"$'caf\xe9.txt'"
ｒｅｐｏｒｔ２０１２.txt
メモ 2012.txt"
expect_status 0 "$cli" search "$cat" --format name /k '\folder' .txt --sort name
expect_lines "name ascending, folders first" "$name_up"
expect_status 0 "$cli" search "$cat" --format name /k '\folder' .txt --sort name --desc
expect_lines "name descending: the ascending order reversed" "$(tac <<<"$name_up")"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" --desc
expect_lines "folder view descending keeps folders first" "サブ
Report_2012.xls
ｒｅｐｏｒｔ２０１２.txt
report.XLS
REPORT-2012
report copy.doc
report copy old.docx"
expect_status 0 "$cli" search "$cat" --format name --option '/k .jpg .txt' --sort revpath
expect_lines "reversed path" "a.jpg
"$'caf\xe9.txt'"
写真 2012.JPG
メモ 2012.txt
ｒｅｐｏｒｔ２０１２.txt
ａｂｃ.TXT"

# The list's own copy: the shown columns, each followed by a TAB.
expect_status 0 "$cli" search "$cat" --format asis report.xls
expect_lines "default columns" "report.XLS	xls ファイル	2012/02/01	100  B	文書		"
expect_status 0 "$cli" search "$cat" --format asis --columns name,ext,count,folder,date,path,revpath /k '\folder'
expect_lines "folder columns" "サブ	フォルダー	4	文書	2013/12/01	$docs/サブ	サブ/文書	
深い	フォルダー	1	サブ	2009/01/01	$docs/サブ/深い	深い/サブ/文書	"
expect_status 0 "$cli" search "$cat" --format asis --columns date,ext REPORT-2012
expect_lines "time and no extension" "2012/02/15 09:05:03	 ファイル	"

# Bytes that are not UTF-8 are found by the same bytes and printed as they are.
expect_status 0 "$cli" search "$cat" $'caf\xe9'
[ "$(cat "$work/out")" = "$tree/pics/"$'caf\xe9.txt' ] || fail "non-UTF-8 name: $(od -c "$work/out" | head -3)"
# Everything after -- is a query word.
expect_status 1 "$cli" search "$cat" -- --max

# Conditions of the catalogue: case and width kept, extension out of the name.
cs=$work/cs.vexa
expect_status 0 "$cli" scan "$cs" --root "文書=$docs" --case-sensitive --width-sensitive --no-extension
expect_status 0 "$cli" search "$cs" --format name port
expect_lines "case kept" "Report_2012.xls
report.XLS
report copy.doc
report copy old.docx"
expect_status 1 "$cli" search "$cs" /k .XLS
expect_status 1 "$cli" search "$cs" xls
expect_status 0 "$cli" search "$cs" --format name /k xls
expect_lines "kind still finds" "Report_2012.xls
report.XLS"

# --queries: one query per line under the same options, the catalogue loaded once, each result list closed by an
# empty line. A line answers exactly as the same text given as words does, whatever the lines before it did (a
# search then an empty line still shows the folder view); a CR before the LF goes, a last line needs no LF.
queries=('report not copy' '' 're 2012' '/k .jpg .txt' 'nothing at all' '' '"report copy"' $'caf\xe9' 'ｒｅｐｏｒｔ'
    'report　copy' '2012')
printf '%s\n' "${queries[@]}" >"$work/queries"
while IFS= read -r options; do
    : >"$work/expected"
    for line in "${queries[@]}"; do
        # shellcheck disable=SC2086
        "$cli" search "$cat" $options -- "$line" >>"$work/expected" 2>/dev/null
        echo >>"$work/expected"
    done
    # shellcheck disable=SC2086
    expect_status 0 "$cli" search "$cat" $options --queries "$work/queries"
    cmp -s "$work/out" "$work/expected" || fail "--queries $options differs:"$'\n'"$(diff "$work/expected" "$work/out")"
    # shellcheck disable=SC2086
    sed 's/$/\r/' "$work/queries" | head -c -2 >"$work/queries-crlf"
    "$cli" search "$cat" $options --queries - <"$work/queries-crlf" >"$work/out" 2>"$work/err"
    cmp -s "$work/out" "$work/expected" || fail "CRLF on standard input, $options:"$'\n'"$(diff "$work/expected" "$work/out")"
done <<EOF
--format path
--format name --sort size --asc
--folder $docs --format name
--folder $docs --mode active --sort name
--folder $tree/pics --mode subdir --format asis --columns name,path
--format asis --max 2 --desc
EOF
printf 'report.xls\n\nmemo\n' >"$work/few"
expect_status 0 "$cli" search "$cat" --format name --folder "$docs" --queries "$work/few"
printf '%s\n' report.XLS '' サブ 'report copy old.docx' 'report copy.doc' REPORT-2012 report.XLS \
    ｒｅｐｏｒｔ２０１２.txt Report_2012.xls '' memo.tmp '' >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "--queries blocks:"$'\n'"$(diff "$work/expected" "$work/out")"
# Nothing found by any line: an empty block each and status 1; no line at all: no output.
printf 'zzz\n/k .none\n' >"$work/none-found"
expect_status 1 "$cli" search "$cat" --queries "$work/none-found"
[ "$(od -An -c "$work/out" | tr -d ' ')" = '\n\n' ] || fail "empty blocks: $(od -c "$work/out")"
: >"$work/empty"
expect_status 1 "$cli" search "$cat" --queries "$work/empty"
[ ! -s "$work/out" ] || fail "an empty queries file printed something"
# A queries file that cannot be read is named before the catalogue is read.
expect_status 3 "$cli" search "$cat" --queries "$work/no-such-queries"
grep -q 'no-such-queries' "$work/err" || fail "missing queries file not named: $(cat "$work/err")"
expect_status 3 "$cli" search "$work/none.vexa" --queries "$work/no-such-queries"
grep -q 'no-such-queries' "$work/err" || fail "queries file not named first: $(cat "$work/err")"
expect_status 3 "$cli" search "$cat" --queries "$tree"
grep -q "$tree" "$work/err" || fail "folder as queries file not named: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "output for a folder as queries file"
expect_status 2 "$cli" search "$cat" --folder "$docs" --mode explorer --queries "$work/few"
[ -s "$work/err" ] || fail "no message for --mode explorer with --queries"
expect_status 2 "$cli" search "$cat" report --queries "$work/few"
grep -q -- '--queries' "$work/err" || fail "words with --queries: $(cat "$work/err")"

# Wrong usage and folders the catalogue does not hold: status 2; unreadable catalogues: status 3; a message each.
expect_status 2 "$cli" search
grep -q 'カタログファイルを指定してください' "$work/err" || fail "missing catalogue message: $(cat "$work/err")"
expect_status 3 "$cli" search "$work/none.vexa" report
grep -q 'none.vexa' "$work/err" || fail "unreadable catalogue not named: $(cat "$work/err")"
head -c 40 "$cat" >"$work/cut.vexa"
expect_status 3 "$cli" search "$work/cut.vexa"
grep -q 'cut.vexa' "$work/err" || fail "damaged catalogue not named: $(cat "$work/err")"
expect_status 2 "$cli" search "$cat" --folder "$tree/nowhere"
grep -q "$tree/nowhere" "$work/err" || fail "unknown folder not named: $(cat "$work/err")"
expect_status 2 "$cli" search "$cat" --folder "$docs/report.XLS"
grep -q 'report.XLS' "$work/err" || fail "file as folder not named: $(cat "$work/err")"
while IFS= read -r args; do
    # shellcheck disable=SC2086
    expect_status 2 "$cli" search "$cat" $args
    [ -s "$work/err" ] || fail "no message for: $args"
    [ ! -s "$work/out" ] || fail "output for: $args"
done <<'EOF'
--mode explorer
--mode sideways
--sort weight
--asc --desc
--format xml
--columns name,colour --format asis
--columns name
--max 0
--max many
--max
--queries
--bogus
EOF
expect_status 2 "$cli" search "$cat" --folder "$docs" --mode explorer report
expect_status 2 "$cli" search "$cat" --sort colour
grep -q 'colour' "$work/err" || fail "wrong sort value not named: $(cat "$work/err")"

"$cli" --help >"$work/help" || fail "help"
for option in --option --folder --mode --sort --asc --desc --format --columns --max --queries; do
    grep -q -- "$option" "$work/help" || fail "help lacks $option"
done

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
