# Sourced by the thumbnail tests: a private home and runtime folder ($work, $runtime), so that the Opticor servers
# a test starts are its own, and the helpers every such test needs. Set $cli and $photos_tool before sourcing.
work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$work/home XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# Servers this test started are the Opticor processes that see its private runtime folder.
stop_servers() {
    local proc pid
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [ "$(cat "$proc/comm" 2>/dev/null)" = "Opticor.ex_" ] || continue
        tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qxF "XDG_RUNTIME_DIR=$runtime" && kill -9 "$pid" 2>/dev/null
    done
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

slot=$((544 + 54 + 150 * 150 * 4)) # slot header and 32-bit BMP of 150 x 150
# header_count FILE: the slot count of the cache file's header (little-endian, bytes 21 to 24).
header_count() { od -An -t u4 -j 21 -N 4 "$1" | tr -d ' '; }
