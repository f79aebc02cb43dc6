#!/usr/bin/env bash
# The demo package in the real program on a virtual display of 1280 x 800: make_demo writes the
# package into a program folder laid out as scripts/build.sh lays it out, the program starts with
# the package on its command line, the script clicks the first dashboard of the tree and waits until
# the dashboard's header band is drawn, then keeps a picture of the screen.
# Usage: demo_xvfb.sh <Lumetra program> <make_demo program> <source folder> <picture folder>
set -euo pipefail

program=$1
make_demo=$2
source_dir=$3
pictures=$4
source "$(dirname "$0")/../common/xvfb.sh"
xvfb_begin demo_xvfb sqlite3 python3

# The program folder: settings, secrets, skins, the template, the Chinook file and the package.
program_folder "$source_dir"
mkdir -p "$home/Repository"
install -m 0644 "$source_dir/resources/demo/chinook.sqlite" "$home/Repository/Chinook.sqlite"
"$make_demo" "$home" "$home/Repository/Demo.lum" >"$work/make_demo.log" 2>&1 \
  || fail "make_demo failed: $(cat "$work/make_demo.log")"

start_xvfb 1280x800

LUMETRA_HOME=$home QT_QPA_PLATFORM=xcb "$program" "$home/Repository/Demo.lum" >"$work/program.log" 2>&1 &
program_pid=$!
main_window

# The first dashboard of the tree, under the first business area, is clicked until the dashboard's
# header band shows right of the tree.
opened=""
for _ in $(seq 1 60); do
  xdotool mousemove 93 137 click 1
  sleep 1
  if [ "$(pixel 640 110)" = "105e91" ] && [ "$(pixel 1200 140)" = "105e91" ]; then opened=yes; break; fi
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
done
[ -n "$opened" ] || fail "the first dashboard did not open"
sleep 1

mkdir -p "$pictures"
python3 - "$screen" "$pictures/demo-xvfb.png" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
header = struct.unpack('>25I', data[:100])
start = header[0] + header[19] * 12
width, height, line = header[4], header[5], header[12]
rows = []
for y in range(height):
    row = data[start + y * line:start + y * line + 4 * width]
    rgb = bytearray(3 * width)
    rgb[0::3] = row[2::4]
    rgb[1::3] = row[1::4]
    rgb[2::3] = row[0::4]
    rows.append(b'\x00' + bytes(rgb))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) \
    + chunk(b'IDAT', zlib.compress(b''.join(rows))) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
EOF
echo "demo_xvfb: the first dashboard opened; the screen is in $pictures/demo-xvfb.png"
