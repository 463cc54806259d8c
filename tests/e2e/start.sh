#!/usr/bin/env bash
# Starts the real program on an X display (run under xvfb-run), checks the info picture
# and the first picture on screen, switches to the Eis colours with F2, saves the view
# at another size through the export window and the real file dialog, zooms with a real
# drag, compares both the file and the new picture with spiralis-render's, ends the
# program with Escape, and checks that the run left its home folder as it was. Screenshots and files are left in the folder given as second
# argument.
set -u
programm=$1
ordner=$2
render=$3
zoomgrenzen=$4
mkdir -p "$ordner"
rm -f "$ordner"/*.png "$ordner"/*.bmp
# The file dialog opens in the program's working folder.
cd "$ordner" || exit 1

fehler() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null
  exit 1
}

# The visible windows titled "Spiralis", one "id width height x y" line each.
fenster() {
  for id in $(xdotool search --onlyvisible --name '^Spiralis$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $WIDTH $HEIGHT $X $Y"
  done
}

# The colour of a screen pixel as "r,g,b".
farbe() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

# The program keeps no state between runs: it starts with a home folder of its own,
# which must look the same when it has ended, and it writes nothing but the picture.
heim=$(mktemp -d)
trap 'rm -rf "$heim"' EXIT
mkdir -p "$heim/.config"
echo "vorher" > "$heim/.config/zeuge"
heim_vorher=$(cd "$heim" && find . -printf '%p %s %T@\n' | sort)

# The display may still be coming up on a busy machine: wait until it answers.
for _ in $(seq 1 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

# The X display, whatever platform the caller's environment names.
HOME=$heim QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME= XDG_CACHE_HOME= XDG_DATA_HOME= \
  XDG_STATE_HOME= "$programm" &
pid=$!

# The borderless 400 x 300 info window comes first, alone.
info=""
for _ in $(seq 1 50); do
  info=$(fenster | awk '$2 == 400 && $3 == 300')
  [ -n "$info" ] && break
  sleep 0.05
done
[ -n "$info" ] || fehler "no info window"
import -window root "$ordner/info.png"
fenster | awk '$2 != 400' | grep -q . && fehler "main window shown together with the info window"

# Then the main window, 500 pixels wide, with the info window gone.
haupt=""
for _ in $(seq 1 100); do
  haupt=$(fenster | awk '$2 == 500')
  [ -n "$haupt" ] && break
  sleep 0.1
done
[ -n "$haupt" ] || fehler "no main window"
[ "$(fenster | wc -l)" -eq 1 ] || fehler "more than the main window visible: $(fenster)"
read -r id breite hoehe x y <<< "$haupt"
# The render area is 500 x 500 and ends where the 22-pixel status bar begins.
unten=$((y + hoehe - 22))
oben=$((unten - 500))

warte_auf() {  # name, then "x y r,g,b" triples in render area coordinates
  local name=$1
  shift
  for _ in $(seq 1 60); do
    import -window root "$ordner/$name.png"
    local alle=1
    local punkte=("$@")
    for p in "${punkte[@]}"; do
      read -r px py soll <<< "$p"
      [ "$(farbe "$ordner/$name.png" $((x + px)) $((oben + py)))" = "$soll" ] || alle=0
    done
    [ $alle -eq 1 ] && return 0
    sleep 0.2
  done
  for p in "$@"; do
    read -r px py soll <<< "$p"
    echo "$name: pixel $px,$py is $(farbe "$ordner/$name.png" $((x + px)) $((oben + py))), expected $soll"
  done
  return 1
}

# Default view, Feuer: -2 - 1.5i escapes at once, 0 + 0i stays, 0.88 + 0i escapes
# after two steps.
warte_auf feuer "10 10 0,0,0" "333 250 255,255,254" "480 250 31,0,0" ||
  fehler "first picture not as expected"

xdotool windowfocus --sync "$id"
xdotool key F2
warte_auf eis "10 10 0,0,0" "333 250 254,255,255" "480 250 0,0,31" ||
  fehler "F2 did not switch to the Eis colours"

# "Bild speichern" with S: the focus starts on OK; Shift+Tab selects the height, then
# the width; Enter in a field saves; the file dialog takes a name and Enter.
xdotool key s
sleep 0.5
xdotool key shift+Tab
xdotool type 77
xdotool key shift+Tab
xdotool type 123
xdotool key Return
sleep 0.8
import -window root "$ordner/dateidialog.png"
xdotool type export.bmp
xdotool key Return
for _ in $(seq 1 50); do
  [ -s "$ordner/export.bmp" ] && break
  sleep 0.1
done
"$render" --scheme eis --size 123x77 "$ordner/export-erwartet.bmp" || fehler "spiralis-render failed"
cmp -s "$ordner/export.bmp" "$ordner/export-erwartet.bmp" ||
  fehler "the saved file differs from spiralis-render's ($(stat -c %s "$ordner/export.bmp" 2>&1))"
xdotool windowfocus --sync "$id"

# A drag from (250, 250) to (300, 280) in the render area, released where it ends.
xdotool mousemove $((x + 250)) $((oben + 250)) mousedown 1 \
  mousemove $((x + 270)) $((oben + 260)) mousemove $((x + 300)) $((oben + 280)) mouseup 1
grenzen=$("$zoomgrenzen" 500 500 522 250 250 300 280) || fehler "no bounds"
"$render" --view "$grenzen" --scheme eis --size 500x500 "$ordner/erwartet.bmp" ||
  fehler "spiralis-render failed"
gleich=0
for _ in $(seq 1 60); do
  import -window root "$ordner/zoom.png"
  convert "$ordner/zoom.png" -crop "500x500+$x+$oben" +repage "$ordner/zoom-flaeche.png"
  abweichend=$(compare -metric AE "$ordner/zoom-flaeche.png" "$ordner/erwartet.bmp" null: 2>&1)
  if [ "$abweichend" = "0" ]; then
    gleich=1
    break
  fi
  sleep 0.2
done
[ $gleich -eq 1 ] || fehler "after the zoom $abweichend pixels differ from spiralis-render's picture"

xdotool key Escape
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fehler "Escape did not end the program"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status after Escape"; exit 1; }

heim_nachher=$(cd "$heim" && find . -printf '%p %s %T@\n' | sort)
if [ "$heim_vorher" != "$heim_nachher" ]; then
  echo "FAIL: the run changed the home folder:"
  diff <(echo "$heim_vorher") <(echo "$heim_nachher")
  exit 1
fi
