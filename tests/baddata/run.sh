#!/usr/bin/env bash
# Bad data sets: one file of the default data set damaged at a time
# (truncated, zero-filled, bits flipped), then the show's set-up run over
# the set through mg-capture. Every case must end with exit code 1 and a
# message naming the damaged file; no crash, no hang, no sanitizer report.
# The cases marked "may load" hold damage that can leave valid data (a
# flipped bit in a coordinate is still a scene); they may also end with
# exit code 0, but never with a crash, a hang or a sanitizer report.
#
#   tests/baddata/run.sh MG_DATASET MG_CAPTURE   (prints one line per case)
set -uo pipefail
dataset_tool=$1
capture_tool=$2
work=$(mktemp -d /tmp/mg-baddata.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MG_NO_MESSAGE_BOX=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1}

"$dataset_tool" "$work/good" >/dev/null || { echo "mg-dataset failed" >&2; exit 1; }

# flip_bits FILE BIT FROM STEP: inverts bit BIT of the bytes at FROM,
# FROM + STEP, ... up to the end, in place. One process for all of them: a
# few processes a byte took most of the suite's time.
flip_bits() {
  perl -e 'my ($name, $bit, $at, $step) = @ARGV;
    open(my $f, "+<:raw", $name) or die "$name: $!";
    for (my $size = -s $f; $at < $size; $at += $step) {
      seek($f, $at, 0); read($f, my $byte, 1);
      seek($f, $at, 0); print $f chr(ord($byte) ^ (1 << $bit));
    }
    close($f) or die "$name: $!";' "$@"
}

# damage FILE KIND: writes the damaged version of FILE in place.
damage() {
  local file=$1 kind=$2 size
  size=$(stat -c %s "$file")
  case $kind in
    # Not at a round place: a side file cut between two blocks is a valid one.
    truncated-half) truncate -s $((size / 2 + 3)) "$file" ;;
    truncated-head) truncate -s 16 "$file" ;;
    truncated-tail) truncate -s $((size - 1)) "$file" ;;
    zero-filled) head -c "$size" /dev/zero >"$file" ;;
    # One bit in the first bytes (headers, chunk and record sizes).
    flip-head) flip_bits "$file" 6 5 "$size" ;;
    # One bit in every 64th byte from the middle on (the body).
    flip-body) flip_bits "$file" 3 $((size / 2)) 64 ;;
  esac
}

# file | damage | what the outcome may be: "refused" (exit 1, the file
# named) or "may load (why)": exit 0, or exit 1 with any message.
cases=(
  "LOADING.JPG|truncated-head|refused"
  "LOADING.JPG|zero-filled|refused"
  "FEAT1.JPG|truncated-half|refused"
  "FEAT1.JPG|truncated-head|refused"
  "FEAT1.JPG|zero-filled|refused"
  "FEAT1.JPG|flip-head|refused"
  "FEAT1.JPG|flip-body|may load (libjpeg decodes damaged entropy data with a warning naming the file)"
  "marble.jpg|truncated-half|refused"
  "marble.jpg|zero-filled|refused"
  "marble.jpg|flip-body|may load (libjpeg decodes damaged entropy data with a warning naming the file)"
  "hazard.pcx|truncated-half|refused"
  "hazard.pcx|truncated-head|refused"
  "hazard.pcx|truncated-tail|refused"
  "hazard.pcx|zero-filled|refused"
  "hazard.pcx|flip-head|refused"
  "hazard.pcx|flip-body|may load (run-length data has no check: a flipped byte is another pixel or run)"
  "SCENA1.3DS|truncated-half|refused"
  "SCENA1.3DS|truncated-head|refused"
  "SCENA1.3DS|truncated-tail|refused"
  "SCENA1.3DS|zero-filled|refused"
  "SCENA1.3DS|flip-head|refused"
  "SCENA1.3DS|flip-body|may load (coordinates, mapping and key values stay valid numbers)"
  "SCENA3.Q3D|truncated-half|refused"
  "SCENA3.Q3D|truncated-head|refused"
  "SCENA3.Q3D|truncated-tail|refused"
  "SCENA3.Q3D|zero-filled|refused"
  "SCENA3.Q3D|flip-head|refused"
  "SCENA3.Q3D|flip-body|may load (coordinates, mapping and key values stay valid numbers)"
  "SCENA5.QZM|truncated-half|refused"
  "SCENA5.QZM|zero-filled|may load (zero bytes are no text: they are dropped, and an empty side file is a valid one)"
  "SCENA5.QZM|flip-head|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "SCENA5.QZM|flip-body|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "SCENA5.QZL|truncated-half|refused"
  "SCENA5.QZL|zero-filled|may load (zero bytes are no text: they are dropped, and an empty side file is a valid one)"
  "SCENA5.QZL|flip-head|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "SCENA5.QZL|flip-body|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "SCENA6.QZD|truncated-half|refused"
  "SCENA6.QZD|zero-filled|may load (zero bytes are no text: they are dropped, and an empty side file is a valid one)"
  "SCENA6.QZD|flip-head|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "SCENA6.QZD|flip-body|may load (words, keys and values a flip makes unknown are passed over; a changed picture name is refused when missing)"
  "&glimmer.mo3|truncated-half|may load (libopenmpt plays a cut module, the missing samples silent; a warning names the file)"
  "&glimmer.mo3|truncated-head|refused"
  "&glimmer.mo3|zero-filled|refused"
  "&glimmer.mo3|flip-head|refused"
  "&glimmer.mo3|flip-body|may load (sample and pattern bytes have no check: another note or sound)"
)

failures=0
printf '%-14s %-15s %-9s %s\n' FILE DAMAGE OUTCOME MESSAGE
for c in "${cases[@]}"; do
  IFS='|' read -r name kind allowed <<<"$c"
  dir="$work/case"
  rm -rf "$dir" && cp -r "$work/good" "$dir"
  damage "$dir/$name" "$kind"
  timeout 120 "$capture_tool" --data "$dir" --end 0.05 --bench --wav "$work/out.wav" >/dev/null 2>"$work/err"
  rc=$?
  message=$(grep -v '^ *$' "$work/err" | head -n 1 | cut -c 1-110)
  base=${name%.*}
  if grep -qE 'Sanitizer|runtime error:' "$work/err"; then
    outcome="SANITIZER"
  elif [[ $rc -eq 124 ]]; then
    outcome="HANG"
  elif [[ $rc -eq 1 ]] && grep -qiF -- "$base" "$work/err"; then
    outcome="refused"
  elif [[ $rc -eq 1 ]]; then
    outcome="UNNAMED"  # exit 1 but the message does not name the file
  elif [[ $rc -eq 0 ]]; then
    outcome="loaded"
  else
    outcome="EXIT-$rc"
  fi
  ok=no
  [[ $outcome == refused ]] && ok=yes
  [[ ($outcome == loaded || $outcome == UNNAMED) && $allowed == may* ]] && ok=yes
  [[ $ok == yes ]] || { failures=$((failures + 1)); cat "$work/err" | head -n 20; }
  printf '%-14s %-15s %-9s %s\n' "$name" "$kind" "$outcome" "$message"
done
echo "$failures of ${#cases[@]} cases failed"
[[ $failures -eq 0 ]]
