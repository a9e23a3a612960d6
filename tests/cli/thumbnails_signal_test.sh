#!/usr/bin/env bash
# vexa-cli thumbnails against a server that has stopped (SIGSTOP): the run waits for its answer, for the region
# another run holds, or for room in the server's full backlog, and Ctrl+C or a termination request ends it at
# any moment, leaving a cache whose header describes complete slots. Every wait here is bounded by wait_for.
set -u
cli=$1
photos_tool=$2
. "$(dirname "$0")/opticor_test_env.sh"
cleanup() {
    for pid in ${pids[@]+"${pids[@]}"}; do kill -9 "$pid" 2>/dev/null; done
    [ -n "${server:-}" ] && kill -CONT "$server" 2>/dev/null
    stop_servers
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
pids=()
wait_for() {
    local limit=$(($1 * 10)); shift
    for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }
# handles_int PID: the process has installed a handler for SIGINT (bit 2 of its caught-signal mask).
handles_int() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && (((16#$mask & 2) != 0))
}
cached_slots() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt $((25 + $2 * slot)) ]; }
# check_header CACHE: the header counts no slot the file does not hold whole.
check_header() {
    [ -f "$1" ] || return 0
    local count
    count=$(header_count "$1")
    [ "${count:-0}" -ge 0 ] && [ "$(stat -c %s "$1")" -ge $((25 + ${count:-0} * slot)) ]
}

mkdir -p "$work/photos"
"$photos_tool" "$work/photos" 60 1600 1200 || fail "photos not written"
"$cli" scan "$work/photos.vexa" --root "$work/photos" >/dev/null 2>&1 || fail "scan photos"

# A first run holds the server; once some pictures are in, the server is stopped in the middle of its work.
"$cli" thumbnails "$work/photos.vexa" --cache "$work/first.vexath" >/dev/null 2>"$work/err-first" &
first=$!
pids+=("$first")
wait_for 60 cached_slots "$work/first.vexath" 2 || fail "the first run cached nothing"
server=$(pgrep -P "$first" -x Opticor.ex_)
[ -n "$server" ] || fail "no server started"
kill -STOP "$server"

# Runs started now wait behind the first (whose request the stopped server holds); each signal at each moment
# ends them.
n=0
for sig in INT TERM; do
    for delay in 0 0.05 0.3 1.5; do
        n=$((n + 1))
        "$cli" thumbnails "$work/photos.vexa" --cache "$work/run-$n.vexath" >/dev/null 2>"$work/err-$n" &
        run=$!
        pids+=("$run")
        # A background job of a script starts with SIGINT ignored, where a terminal's command has the default that
        # ends it; so SIGINT is sent once the command has its own handler, and SIGTERM from the start.
        [ "$sig" = TERM ] || wait_for 30 handles_int "$run" || fail "no SIGINT handler"
        sleep "$delay"
        kill -"$sig" "$run"
        if wait_for 30 ended "$run"; then
            wait "$run"
            status=$?
            # SIGTERM before the handler is installed (while the catalogue loads) ends the run by its default.
            case $status in
            130) ;;
            $((128 + $(kill -l "$sig")))) [ "$delay" != 1.5 ] || fail "SIG$sig after $delay s: killed, not ended" ;;
            *) fail "SIG$sig after $delay s: exit $status: $(tail -1 "$work/err-$n")" ;;
            esac
            check_header "$work/run-$n.vexath" || fail "SIG$sig after $delay s: header counts missing slots"
        else
            fail "SIG$sig after $delay s: the run did not end"
        fi
    done
done

# The first run, whose answer the stopped server holds, ends too.
kill -TERM "$first"
if wait_for 30 ended "$first"; then
    wait "$first"
    status=$?
    [ $status -eq 130 ] || fail "first run: exit $status: $(tail -1 "$work/err-first")"
    check_header "$work/first.vexath" || fail "first run: header counts missing slots"
else
    fail "the first run did not end on SIGTERM"
fi

# The region free now, but the stopped server's backlog full: a run takes the region and cannot post; it lets
# the region go while it waits for room, and ends on Ctrl+C.
if command -v python3 >/dev/null; then
    endpoint=$(readlink "$runtime/vexa/TFormOpticor")
    python3 - "$runtime/vexa/$endpoint.post" <<'PY' &
import socket, sys, time
held = []
while True:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(sys.argv[1])
    except OSError:
        break
    held.append(s)
time.sleep(120)
PY
    filler=$!
    pids+=("$filler")
    sleep 0.5
    "$cli" thumbnails "$work/photos.vexa" --cache "$work/full.vexath" >/dev/null 2>"$work/err-full" &
    run=$!
    pids+=("$run")
    wait_for 30 handles_int "$run" || fail "no SIGINT handler"
    sleep 1
    kill -INT "$run"
    if wait_for 30 ended "$run"; then
        wait "$run"
        status=$?
        [ $status -eq 130 ] || fail "full backlog: exit $status: $(tail -1 "$work/err-full")"
    else
        fail "full backlog: the run did not end on Ctrl+C"
    fi
    kill "$filler" 2>/dev/null
fi

# Going on, the server finishes what it was doing and a new run completes the cache.
kill -CONT "$server"
"$cli" thumbnails "$work/photos.vexa" --cache "$work/first.vexath" >/dev/null 2>"$work/err-after" \
    && grep -q "^60 件のサムネイルを読み込みました。" "$work/err-after" || fail "run after: $(tail -1 "$work/err-after")"

[ $failures -eq 0 ] && echo "all thumbnail signal tests passed"
exit $((failures > 0))
