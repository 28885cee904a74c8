# Sourced: point Wine at the private prefix $1 (created on first use), quiet,
# and keep one wineserver running for every Windows program of the run, so
# that only the first one pays Wine's start-up. The server is ended when the
# sourcing shell exits.
OV_WINE64=$(command -v wine64 || echo /usr/lib/wine/wine64)
OV_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# The server ends by itself five minutes after the last Windows program,
# should the trap below never run.
"$OV_WINESERVER" -p300
trap '"$OV_WINESERVER" -k 2>/dev/null || true' EXIT
# The prefix is set up, and Wine's own background services started, now: a
# service started by the first test would hold that test's output pipes open
# until the server ends.
"$OV_WINE64" wineboot --init </dev/null >/dev/null 2>&1 || true
