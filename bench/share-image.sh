#!/usr/bin/env bash
# Share picture preparation: a 24-megapixel JPEG made here, prepared to 1280 px at quality 75
# through the real command, against ImageMagick on the same file in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/convert ]] || need+=(imagemagick)
if (( ${#need[@]} )); then
  sudo_cmd=(); [[ "$(id -u)" -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update && "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi
[[ -x build/bench/share_image_bench ]] || scripts/setup.sh --with-tests

out=bench/out
mkdir -p "$out"
photo=$out/photo-24mp.jpg
if [[ ! -f "$photo" ]]; then
  # A gradient with noise: detail everywhere, like a photo, so neither side gets an easy file.
  /usr/bin/convert -size 6000x4000 gradient:'#6b4f2a'-'#c9d6a3' -attenuate 0.4 +noise Gaussian -quality 92 "$photo"
fi

hyperfine --warmup 1 --runs 7 --export-json "$out/share-image.json" \
  -n quarnel "build/bench/share_image_bench $photo $out/quarnel.jpg 1280 75" \
  -n imagemagick "/usr/bin/convert $photo -auto-orient -resize 1280x1280 -quality 75 $out/imagemagick.jpg"

python3 - "$out/share-image.json" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
q, im = runs["quarnel"]["mean"], runs["imagemagick"]["mean"]
print(f"quarnel {q*1000:.0f} ms, imagemagick {im*1000:.0f} ms, ratio quarnel/imagemagick {q/im:.2f}")
PY
identify "$out/quarnel.jpg" "$out/imagemagick.jpg" 2>/dev/null || true
