#!/usr/bin/env bash
# A hand check of the instrument screens in Ardour 7's interface, with the
# plug-in's window open: for each product id given, the instrument is put on
# slot 1 of a featured initial preset, a session with the plug-in on a MIDI
# track is made (screen_session.lua), Ardour opens it on the display
# $DISPLAY (an Xvfb server with a window manager), the mixer's plug-in entry
# is double-clicked to open the plug-in's window, its "Slot 1" button is
# clicked and the screen is grabbed into <shots>/<id>_slot.png. Ardour is left
# running with the window open for a click by hand; its pid is in
# <work>/ardour.pid.
#   screens_in_ardour.sh <build dir> <work dir> <shots dir> <product id>
# The work dir holds the home folder, the data root and the sessions; a first
# run there goes through Ardour's first-start dialogs by hand (its engine
# choice, None (Dummy), is kept in the home folder afterwards).
set -euo pipefail
build=$(realpath "$1") work=$2 shots=$3 product=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/home/.vst3" "$work/programdata/Norvane/Presets" "$shots" "$work/tools"
export HOME=$work/home POLYVAULT_PROGRAMDATA=$work/programdata
ln -sfn "$build/vst3/Polyvault.vst3" "$HOME/.vst3/Polyvault.vst3"
presets=$POLYVAULT_PROGRAMDATA/Norvane/Presets
[ -f "$presets/factory-presets.stamp" ] || echo 99999 > "$presets/factory-presets.stamp"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Polyvault.vst3" > /dev/null 2>&1

# xwd cannot read a screen with a window that has no colour map; this reads the pixels.
grab="$work/tools/grab"
if [ ! -x "$grab" ]; then
  cat > "$work/tools/grab.c" <<'C'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
int main(void)
{
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 2;
    printf("P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char rgb[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            fwrite(rgb, 1, 3, stdout);
        }
    return 0;
}
C
  gcc -O2 -o "$grab" "$work/tools/grab.c" -lX11
fi
shot() { "$grab" | pnmtopng > "$shots/$1.png"; echo "wrote $shots/$1.png"; }

# The instrument on slot 1 of the featured initial preset "Bank/Screen".
"$build/hosttools/pvhost" "$HOME/.vst3/Polyvault.vst3" --instrument "$product" --seconds 0.1 \
  --out "$work/render.wav" --save-state "$work/state" > /dev/null
python3 - "$work/state.component" "$presets" <<'PY'
import os, sys
state, presets = sys.argv[1], sys.argv[2]
text = open(state, "rb").read()
unnamed = b"serialization::archive 10 0 7 0 7 0  0  "
assert unnamed in text, "not a state of the plug-in"
text = text.replace(unnamed, b"serialization::archive 10 0 7 0 7 6 Screen 4 Bank ", 1)
folder = os.path.join(presets, "Polyvault 3/User/Bank")
os.makedirs(folder, exist_ok=True)
open(os.path.join(folder, "Screen"), "wb").write(text)
open(os.path.join(presets, "presets.featured.xml"), "w").write(
    '<rootnode version="1"><item path="Polyvault 3/User/Bank/Screen"/></rootnode>')
PY

session=$work/session-$product
rm -rf "$session"
ardour7-lua "$here/screen_session.lua" "$session" 2>/dev/null | grep -q '^done' || { echo "no session"; exit 1; }
ardour --no-splash "$session/check.ardour" > "$work/ardour-$product.log" 2>&1 &
echo $! > "$work/ardour.pid"
# Ardour's window, dialogs and mixer are laid out the same way on a
# 1920x1080 screen each time: the points below are theirs.
for _ in $(seq 40); do
  sleep 2
  xdotool search --name '^check - Ardour$' > /dev/null 2>&1 && break
  # The notice about the session's engine ports: a small window whose OK sits
  # at its lower right corner.
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -lt 600 ] && [ "$HEIGHT" -lt 200 ] && [ "$HEIGHT" -gt 140 ]; then
      xdotool mousemove $((X + WIDTH - 55)) $((Y + HEIGHT - 26)) click 1
      sleep 2
    fi
  done
  # The engine dialog: "None (Dummy)" from the audio system list, then Start.
  if xdotool search --onlyvisible --name '^Audio/MIDI Setup$' > /dev/null 2>&1; then
    xdotool mousemove 969 418 click 1; sleep 1
    xdotool mousemove 950 463 click 1; sleep 1
    xdotool mousemove 1183 720 click 1; sleep 8
  fi
done
sleep 2
main=$(xdotool search --name '^check - Ardour$' | head -1 || true)
[ -n "$main" ] || { echo "Ardour's window did not appear"; exit 1; }
xdotool windowactivate --sync "$main"
xdotool mousemove 1611 262 click 1  # the "Mix" button
sleep 3
xdotool mousemove 616 377 click --repeat 2 --delay 80 1  # the plug-in in the track's strip
sleep 8
xdotool search --name 'Synth: Polyvault 3' > /dev/null 2>&1 || { echo "the plug-in's window did not open"; exit 1; }
shot "${product}_open"
xdotool mousemove 268 736 click 1  # the plug-in's "Slot 1" button
sleep 3
shot "${product}_slot"
