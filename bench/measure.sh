# Shell functions the benchmark scripts share: timing, medians, and a vexa-cli answering queries through a pipe.
# Sourced by bench/compare and bench/growth; they set, before use: $work (a private folder), $runs, $cli, and for
# the query functions $asked (the catalogue a new vexa-cli loads).

# Every time is kept in microseconds.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
elapsed() { # from to ($EPOCHREALTIME texts)
    echo $((10#${2/./} - 10#${1/./}))
}
# time_us COMMAND...: the wall time of one run, output to /dev/null, in $took; status 0 or 1 is success (no match).
took=0
time_us() {
    local start=$EPOCHREALTIME status=0
    "$@" >/dev/null 2>"$work/command.err" || status=$?
    took=$(elapsed "$start" "$EPOCHREALTIME")
    [ $status -le 1 ] || die "失敗しました（終了ステータス $status）：$*"$'\n'"$(tail -5 "$work/command.err")"
}
# peer_us COMMAND...: the median of $runs runs after one warm-up, in $took; through hyperfine when it is there.
# A peer that complains on its warm-up run is not timed.
peer_us() {
    time_us "$@"
    [ ! -s "$work/command.err" ] || die "失敗しました：$*"$'\n'"$(tail -5 "$work/command.err")"
    if command -v hyperfine >/dev/null; then
        local quoted="" argument
        for argument in "$@"; do quoted+="'${argument//\'/\'\\\'\'}' "; done
        hyperfine -N -i --style none --runs "$runs" --export-json "$work/peer.json" "$quoted" \
            >/dev/null 2>"$work/command.err" || die "hyperfine が失敗しました：$*"$'\n'"$(tail -5 "$work/command.err")"
        took=$(grep -o '"median": *[0-9.eE+-]*' "$work/peer.json" | head -1 | sed 's/.*: *//' |
            awk '{ printf "%d", $1 * 1000000 }')
    else
        local samples=() i
        for ((i = 0; i < runs; i++)); do
            time_us "$@"
            samples+=("$took")
        done
        took=$(median "${samples[@]}")
    fi
}

VQ_PID=""
# start_queries OPTIONS...: a vexa-cli reading queries from this shell, with the catalogue $asked loaded.
start_queries() {
    coproc VQ { exec "$cli" search "$asked" --queries - --max 1 "$@" 2>"$work/queries.err"; }
    ask ''
}
stop_queries() {
    local pid=$VQ_PID input=${VQ[1]}
    exec {input}>&-
    wait "$pid" || true
    VQ_PID=""
}
# ask TEXT: one query through the running vexa-cli; its round trip in $took.
ask() {
    local start=$EPOCHREALTIME line answered=0
    printf '%s\n' "$1" >&"${VQ[1]}"
    while IFS= read -r -u "${VQ[0]}" line; do
        if [ -z "$line" ]; then
            answered=1
            break
        fi
    done
    took=$(elapsed "$start" "$EPOCHREALTIME")
    [ $answered -eq 1 ] || die "vexa-cli が答えませんでした：$1"$'\n'"$(tail -5 "$work/queries.err")"
}
# memory CATALOGUE: resident and peak resident kB of a vexa-cli that has loaded it, in $rss_kb and $hwm_kb.
memory() {
    asked=$1
    start_queries
    rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$VQ_PID/status")
    hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$VQ_PID/status")
    stop_queries
    asked=${cat:-}
}
# time_text MICROSECONDS: the time as people read it.
time_text() { awk -v t="$1" 'BEGIN { ms = t / 1000; if (ms >= 1000) printf "%.2f s", ms / 1000; else if (ms >= 100) printf "%.0f ms", ms; else if (ms >= 10) printf "%.1f ms", ms; else printf "%.2f ms", ms }'; }
