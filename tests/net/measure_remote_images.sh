#!/usr/bin/env bash
# Runs the game headless against a local server whose documents name ten 4096 x 4096 pictures
# (the menu ad, the exit ad and eight more-games images, about 70 KB each on the wire) and
# prints the game's peak memory and the net lines of its log.
#   tests/net/measure_remote_images.sh [path/to/wreckfield] [seconds]
set -euo pipefail
GAME=${1:-build/src/app/wreckfield}
SECONDS_TO_RUN=${2:-12}
DIR=$(mktemp -d)
trap 'kill $SERVER 2>/dev/null || true; rm -rf "$DIR"' EXIT
mkdir -p "$DIR/www/ads2018" "$DIR/www/PromotionXmls" "$DIR/www/images" "$DIR/data"

python3 - "$DIR/www/images" <<'PY'
import struct, sys, zlib
def png(path, w, h, rgba):
    row = b"\0" + bytes(rgba) * w
    z = zlib.compressobj(9)
    data = b"".join(z.compress(row) for _ in range(h)) + z.flush()
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))
for i, name in enumerate(["menu", "exit"] + ["mg%d" % n for n in range(1, 9)]):
    png("%s/%s.png" % (sys.argv[1], name), 4096, 4096, (20 * i, 90, 160, 255))
PY

# A free port, so another server on the machine is never asked by mistake.
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
BASE="http://127.0.0.1:$PORT"
MG=""
for n in 1 2 3 4 5 6 7 8; do
    MG="$MG mgImgLink$n=\"$BASE/images/mg$n.png\" mgLinkto$n=\"https://play.example/app$n\""
done
cat > "$DIR/www/ads2018/allcomman.xml" <<XML
<GameData>
  <Addelay Addelay="30"/><Version Version="0.1.0"/>
  <PopUpLvls RateInLvls="2_5" ShareInLvls="3_8"/>
  <AdType RotationType="1_2" RotationRewardType="2_1" RotationBannerType="1_2" AdPriority="1"/>
  <AdIn pages="0" BannerAdPages="1" RwdAdBreak="0" AdsOn="1" MenuAdOn="1"/>
  <Debug IsOn="1"/>
  <moregames IsMgOn="1" $MG/>
</GameData>
XML
PROMO="mimg=\"$BASE/images/menu.png\" linkto=\"https://play.example/m\" Eimg=\"$BASE/images/exit.png\" Elinkto=\"https://play.example/e\""
echo "<games><Portrait $PROMO/><Landscape $PROMO/></games>" > "$DIR/www/PromotionXmls/Racing.xml"
ls -l "$DIR/www/images" | awk 'NR > 1 { s += $5 } END { printf "pictures on the wire: %d KB in all\n", s / 1024 }'

python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$DIR/www" >/dev/null 2>&1 &
SERVER=$!
sleep 1
/usr/bin/time -v "$GAME" --headless --data-dir "$DIR/data" --quit-after "$SECONDS_TO_RUN" \
    --common-config-url "$BASE/ads2018/allcomman.xml" --promo-url "$BASE/PromotionXmls/Racing.xml" \
    >"$DIR/out.txt" 2>&1 || true
grep -E "\]\s+net:|not loaded|Maximum resident|Elapsed \(wall" "$DIR/out.txt" || true
