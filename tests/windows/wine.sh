#!/bin/sh
# Runs Windows console programs under Wine, headless, in a Wine prefix of the build and under
# a Simplified Chinese locale (ANSI code page 936), generated into the build as well so the
# machine needs no system-wide locale.
#   wine.sh prepare          create the locale and the prefix (once; the first start is slow)
#   wine.sh run PROGRAM...   run a program
#   wine.sh stop             end the prefix's wine server
# TOLVANE_WINE_STATE (a folder of the build), TOLVANE_WINE64 and TOLVANE_WINESERVER come from
# the environment.
set -eu

state=${TOLVANE_WINE_STATE:?}
export WINEPREFIX="$state/prefix"
export LOCPATH="$state/locale"
export LANG=zh_CN.UTF-8
unset LC_ALL LC_CTYPE LANGUAGE DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
# No .NET or HTML engine in the prefix: nothing to offer for download, no dialog.
export WINEDLLOVERRIDES="mscoree,mshtml="

case "${1:?}" in
prepare)
    mkdir -p "$LOCPATH"
    if [ ! -d "$LOCPATH/zh_CN.UTF-8" ]; then
        localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8"
    fi
    if [ ! -f "$state/prefix-ready" ]; then
        if ! "$TOLVANE_WINE64" wineboot --init >"$state/wineboot.log" 2>&1; then
            cat "$state/wineboot.log" >&2
            exit 1
        fi
        # The server writes the new prefix's registry to disk when it ends.
        "$TOLVANE_WINESERVER" -w
        touch "$state/prefix-ready"
    fi
    ;;
run)
    shift
    exec "$TOLVANE_WINE64" "$@"
    ;;
stop)
    "$TOLVANE_WINESERVER" -k 2>/dev/null || true
    ;;
*)
    echo "usage: $0 prepare|run PROGRAM...|stop" >&2
    exit 2
    ;;
esac
