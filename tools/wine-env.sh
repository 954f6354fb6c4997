# Sourced by the build, test and run scripts: one Wine prefix per use, one
# persistent wineserver, and a virtual X display when there is no real one.

export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts in fresh prefixes.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Outside a virtual desktop Wine expects a window manager to draw the caption
# and border of a window that has those styles, and keeps them off the X
# window; under Xvfb nobody draws them, so a custom-framed window whose client
# area reaches its top edge would lose that edge. It also leaves maximizing
# and restoring such a window to the window manager, so under Xvfb the X
# window kept its size while the program laid itself out for the whole
# screen. With windows unmanaged Wine places, sizes and focuses them itself.
# Once per prefix.
ixo_wine_undecorated() {
  local mode=$1
  [ "$mode" = desktop ] && return 0
  [ -f "$WINEPREFIX/.ixo-unmanaged" ] && return 0
  DISPLAY= wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
  DISPLAY= wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  timeout 120 wineserver -w || wineserver -k
  touch "$WINEPREFIX/.ixo-undecorated" "$WINEPREFIX/.ixo-unmanaged"
}

# ixo_wine_prefix DIR [desktop]: makes DIR a ready Wine prefix once.
# With "desktop", every window of the prefix opens in a virtual desktop so
# activation and focus behave as on a real session.
ixo_wine_prefix() {
  local dir=$1 mode=${2:-}
  export WINEPREFIX=$dir
  if [ -f "$dir/.ixo-ready-$mode" ]; then
    ixo_wine_undecorated "$mode"
    ixo_wine_start "$mode"
    return 0
  fi
  mkdir -p "$dir"
  echo "[wine] creating prefix $dir"
  # Without a display, so no desktop process keeps the first server alive.
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
  # Wine looks for its own fonts in the wrong place; put them where it reads.
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$dir/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  local reg=$dir/ixo-setup.reg
  {
    echo 'REGEDIT4'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]'
    local face
    for face in "Segoe UI" "Segoe UI Variable Text" "Segoe UI Variable Display" "Segoe UI Semibold"; do
      echo "\"$face\"=\"DejaVu Sans\""
    done
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\WineDbg]'
    echo '"ShowCrashDialog"=dword:00000000'
    if [ "$mode" = desktop ]; then
      echo
      echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
      echo '"Desktop"="Default"'
      echo
      echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
      echo '"Default"="1280x800"'
    fi
  } > "$reg"
  DISPLAY= wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 || true
  DISPLAY= wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1 || true
  # Let the server write the registry to disk before the prefix counts as ready.
  timeout 120 wineserver -w || wineserver -k
  ixo_wine_undecorated "$mode"
  # A prefix half made (a full disk, a killed wineboot) would count as ready
  # for every later run and fail in ways far from here: check what it needs.
  if [ ! -s "$dir/system.reg" ] || [ ! -s "$dir/user.reg" ] ||
     [ ! -f "$dir/drive_c/windows/system32/kernel32.dll" ] ||
     ! grep -q 'DejaVu Sans' "$dir/system.reg"; then
    echo "[wine] prefix $dir could not be created (disk full?); removing it" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$dir"
    return 1
  fi
  touch "$dir/.ixo-ready-$mode"
  ixo_wine_start "$mode"
}

# Starts the persistent server, Wine's services and (with "desktop") the
# virtual desktop ahead of the programs, detached from every output pipe:
# otherwise they inherit the first program's pipes and a test runner waits on
# them forever.
ixo_wine_start() {
  local mode=${1:-}
  # The project's own icon font stands in for the Windows icon fonts, in the
  # test prefix only.
  local icons=$(dirname "${BASH_SOURCE[0]}")/../resources/test-fonts/ixo-test-icons.ttf
  if [ -f "$icons" ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    cp -u "$icons" "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
  # With the display the programs will use: the default desktop made here
  # keeps the driver it started with, and one made without a display can
  # show no window at all.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # DirectWrite lists only fonts registered with a full path (Wine may
  # rewrite the value on start), so it is set on every start.
  local icons_copy=$WINEPREFIX/drive_c/windows/Fonts/ixo-test-icons.ttf
  if [ -f "$icons_copy" ]; then
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
      /v 'Segoe MDL2 Assets (TrueType)' /d "$(winepath -w "$icons_copy" 2>/dev/null)" /f \
      </dev/null >/dev/null 2>&1 || true
  fi
  if [ "$mode" = desktop ] && [ -n "${DISPLAY:-}" ]; then
    setsid wine explorer /desktop=Default,1280x800 </dev/null >/dev/null 2>&1 &
    # A program started before the desktop window exists cannot create any
    # window at all, so wait for it (at most 30 s) rather than a fixed pause.
    local i
    for i in $(seq 1 300); do
      xwininfo -root -tree 2>/dev/null | grep -q '"Default - Wine desktop"' && break
      sleep 0.1
    done
  fi
}

# ixo_start_xvfb: starts an Xvfb of our own on a free display number and
# sets IXO_NEW_DISPLAY and IXO_NEW_XVFB_PID. A number another run took in the
# meantime makes that Xvfb exit, and the next number is tried. Its messages
# go to $IXO_XVFB_LOG when set (a window Wine could not make is often a
# refusal only the X server reports).
ixo_start_xvfb() {
  local n i pid
  for n in $(seq 90 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${IXO_XVFB_SCREEN:-1280x800x24}" -nolisten tcp >>"${IXO_XVFB_LOG:-/dev/null}" 2>&1 &
    pid=$!
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      # The server that answers may be another run's that took the number
      # first (ours is then about to exit): only the lock naming our pid
      # makes the display ours.
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 &&
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
        IXO_NEW_DISPLAY=":$n"
        IXO_NEW_XVFB_PID=$pid
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "[wine] no free X display number" >&2
  return 1
}

# ixo_display: uses $DISPLAY when it answers, else starts an Xvfb of our own
# (stopped when the calling shell exits).
ixo_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  ixo_start_xvfb || return 1
  IXO_XVFB_PID=$IXO_NEW_XVFB_PID
  export DISPLAY=$IXO_NEW_DISPLAY
  trap 'kill $IXO_XVFB_PID 2>/dev/null || true' EXIT
}

# ixo_settled_screenshot FILE: saves the screen to FILE once it is painted
# (more than a few dozen colours: an unpainted window has a handful, the new
# tab page under two hundred) and three captures in a row agree but for a few
# pixels (a blinking caret, which keeps two captures from matching exactly);
# after 20 s it takes what is there.
ixo_settled_screenshot() {
  local shot=$1 previous=$1.previous.png same=0 colours differing
  local end=$((SECONDS + 20))
  rm -f "$previous"
  while [ "$SECONDS" -lt "$end" ]; do
    sleep 0.5
    import -window root "$shot"
    colours=$(identify -format '%k' "$shot" 2>/dev/null || echo 0)
    # compare reports the number of differing pixels (an error with no
    # earlier capture), and exits 1 when there are any.
    differing=$(compare -metric AE "$shot" "$previous" null: 2>&1 | awk '{print int($1)}' || true)
    if [ -f "$previous" ] && [ "${differing:-9999}" -le 100 ]; then same=$((same + 1)); else same=0; fi
    cp "$shot" "$previous"
    if [ "$colours" -gt 40 ] && [ "$same" -ge 2 ]; then break; fi
  done
  rm -f "$previous"
}
