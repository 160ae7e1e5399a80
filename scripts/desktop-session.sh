# Shell functions for the scripts and tests that run the client on a virtual
# display against the development server; sourced, with `work` (a scratch folder)
# and the array `pids` (what the caller's clean-up ends) set by the caller.
#
#   start_display               Xvfb on a free display number, DISPLAY exported
#   start_devserver PROGRAM ARGUMENTS...
#                               the development server on a free loopback port,
#                               its number in `port`
#   wait_for_window PATTERN     prints the first visible window whose title
#                               matches, waiting up to 30 s; fails without one
#   write_config FILE PORT      a config.xml that points at 127.0.0.1:PORT

start_display() {
    local display=90
    while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
    export DISPLAY=:$display
    Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

start_devserver() {
    "$@" --port 0 --db :memory: >"$work/server.out" 2>"$work/server.err" &
    pids+=($!)
    for _ in $(seq 300); do grep -q '^port=' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
    port=$(sed -n 's/^port=//p' "$work/server.out" | head -1)
    [[ -n $port ]] || { cat "$work/server.err" >&2; echo "the development server did not start" >&2; return 1; }
}

wait_for_window() {
    local window=""
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [[ -n $window ]] && break
        sleep 0.1
    done
    [[ -n $window ]] && echo "$window"
}

write_config() {
    printf '<?xml version="1.0" encoding="utf-8"?>\r\n<config>\r\n\t<connection>\r\n\t\t<ip>127.0.0.1</ip>\r\n\t\t<port>%s</port>\r\n\t\t<mo_id>0</mo_id>\r\n\t</connection>\r\n</config>\r\n' "$2" >"$1"
}
