# Shared by scripts/run, tests/soak/run and the Wayland bench scripts: a (private) X session with
# the practice table in Chromium and Tabrovo beside it, and the means to press Tabrovo's buttons
# as a user does; the Wayland bench scripts take its waits, CPU ticks and KWin's leave.
# Source it with `root`, `output` and `log` set; everything started is stopped on exit.

started=()
session_cleanup() {
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
    done
    sleep 0.5
    for pid in "${started[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
}
trap session_cleanup EXIT

# The user and system time process $1 has used so far, in clock ticks (getconf CLK_TCK a
# second): how the soak and the CPU measurements take a process's CPU use.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# On a KDE desktop of tests/wayland/kde-session (its environment loaded): a desktop file of the
# session user's that names KWin's ScreenShot2 for the program at $1 (an absolute path), as the
# package's does for the installed tabrovo, so that KWin gives it pictures of the screen.
allow_kwin_screenshots() {
    local applications=$XDG_RUNTIME_DIR/home/.local/share/applications
    mkdir -p "$applications"
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n' \
        "${1##*/} (measured)" "$1" >"$applications/${1##*/}-measured.desktop"
    if [ -n "${SESSION_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
        chown -R "$SESSION_USER" "$XDG_RUNTIME_DIR/home/.local"
    fi
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.3
    done
}

# A private X server (of size $1, 1280x800 by default) and openbox; sets DISPLAY.
start_private_display() {
    exec 5< <(Xvfb -displayfd 1 -screen 0 "${1:-1280x800}x24" -nolisten tcp 2>/dev/null)
    started+=($!)
    local number
    read -r -t 15 number <&5 || { echo "the X server did not start" >&2; return 1; }
    export DISPLAY=:$number
    openbox >/dev/null 2>&1 &
    started+=($!)
    disown $!
    sleep 1
}

# The practice table's server (logging to $log) and Chromium on it with the query $1; sets
# `url` and `browser_window`.
start_table() {
    exec 6< <("$root/practice-table/serve" --port 0 --log "$log" 2>/dev/null)
    started+=($!)
    local line
    read -r -t 15 line <&6 || { echo "the practice table's server did not start" >&2; return 1; }
    url=${line#serving on }
    local profile
    profile=$(mktemp -d /tmp/tabrovo-table-profile.XXXXXX)
    "$root/practice-table/open" --url "$url" --query "$1" --position 20,20 \
        --profile "$profile" >/dev/null 2>&1 &
    started+=($!)
    disown $!
    wait_for 30 grep -q '"ev": *"layout"' "$log" ||
        { echo "the practice table did not open" >&2; return 1; }
    browser_window=$(xdotool search --name 'Kessaly' 2>/dev/null | tail -n 1)
}

# Tabrovo ($1) copied into $output/program with the settings given as lines after it;
# started beside the table. Sets `tabrovo` (its process) and `window`.
start_tabrovo() {
    local program=$1
    shift
    local home=$output/program
    mkdir -p "$home/help"
    cp "$program" "$home/tabrovo"
    cp "$root/resources/help/index.html" "$home/help/index.html"
    if [ $# -gt 0 ]; then
        printf '%s\n' "$@" >"$home/Kessaly.ini"
    fi
    (cd "$home" && exec ./tabrovo) >/dev/null 2>&1 &
    tabrovo=$!
    started+=($tabrovo)
    window=
    wait_for 20 find_tabrovo_window || { echo "Tabrovo's window did not appear" >&2; return 1; }
    xdotool windowmove "$window" 800 40
    sleep 1
}
find_tabrovo_window() {
    window=$(xdotool search --name '^Tabrovo 2\.3' 2>/dev/null | tail -n 1)
    [ -n "$window" ]
}

# The window's client: 227 pixels wide, the skin 328 high below the menu bar.
tabrovo_geometry() {
    local info
    info=$(xwininfo -id "$window")
    client_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    client_y=$(($(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info") +
        $(awk '/^ *Height:/ {print $2}' <<<"$info") - 328))
}
# A button of the skin at ($1, $2), pressed with the primary button.
press() {
    tabrovo_geometry
    xdotool mousemove $((client_x + $1 + 48)) $((client_y + $2 + 14)) sleep 0.05 \
        mousedown 1 sleep 0.06 mouseup 1 sleep 0.1 mousemove 1270 790
}
press_autoplay() { press 120 236; }

shot() { import -window root "$output/$1.png" 2>/dev/null || true; }
# Events of one kind in the page's log.
count() { grep -c "\"ev\": *\"$1\"" "$log" || true; }
