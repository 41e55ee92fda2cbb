#!/usr/bin/env bash
# Builds the show for the browser into build/web/ (or $MG_BUILD_DIR/web):
# index.html, page.js, morrowglint.js + .wasm, morrowglint.data with its
# loader morrowglint.data.js (the default data set from mg-dataset, packed)
# and chiptune3's player, each beside a brotli (.br) and a gzip (.gz) copy
# for scripts/serve-web.py. Installs what it needs: Debian's emscripten,
# chromium and brotli, and from npm libjpeg-turbo's C sources and
# chiptune3 (web/package.json).
#   scripts/build-web.sh            then  ./play.sh --web
#   scripts/build-web.sh --dataset-tool
# builds only mg-dataset with the same toolchain and libc, as
# web-tools/mg-dataset.js for node (the test that its files are the
# native ones, byte for byte).
# Each step runs only when its inputs changed: the objects of changed
# sources, the link when an object or the link's flags changed, the data
# package when a data file did, the compressed copies of changed files.
# With nothing changed it only looks.
set -euo pipefail
dataset_tool_only=0
case ${1:-} in
  --dataset-tool) dataset_tool_only=1 ;;
  "") ;;
  -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
  *) echo "build-web: unknown argument '$1' (--help for usage)" >&2; exit 1 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build_dir=$(mkdir -p "${MG_BUILD_DIR:-build}" && cd "${MG_BUILD_DIR:-build}" && pwd)
jobs=${MG_JOBS:-$(nproc 2>/dev/null || echo 2)}
(( jobs > 6 )) && jobs=6

# MG_WEB_NO_INSTALL=1 installs nothing (the tests); MG_DATASET_TOOL names
# a built mg-dataset to use instead of building one.
if [[ -z "${MG_WEB_NO_INSTALL:-}" ]]; then
  scripts/install-deps.sh
  # Kept out of install-deps.sh, which every test run calls: these two are
  # large (about 1.2 GB). chromium is for looking at the page headless and
  # for its test (tests/web/page_test.sh), which is skipped without them.
  web_missing=()
  command -v emcc >/dev/null || web_missing+=(emscripten)
  command -v chromium >/dev/null || web_missing+=(chromium)
  command -v npm >/dev/null || web_missing+=(npm)
  command -v brotli >/dev/null || web_missing+=(brotli)
  if [[ ${#web_missing[@]} -gt 0 ]]; then
    echo "Installing: ${web_missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${web_missing[@]}"
  fi
fi
# Debian's emscripten runs its optimizer on Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# npm packages, installed beside the build, never into the source tree.
deps=$build_dir/web-deps
mkdir -p "$deps"
if ! cmp -s web/package.json "$deps/package.json" || [[ ! -d "$deps/node_modules/chiptune3" ]]; then
  cp web/package.json web/package-lock.json "$deps/"
  (cd "$deps" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi

# The data set, written by the native mg-dataset.
dataset_tool=${MG_DATASET_TOOL:-}
if (( dataset_tool_only )); then
  :
elif [[ -z "$dataset_tool" ]]; then
  # A configured folder stays as it is (Ninja configures again itself
  # when CMakeLists.txt changes).
  [[ -f "$build_dir/CMakeCache.txt" ]] || scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build_dir" -j "$jobs" --target mg-dataset
  dataset_tool=$build_dir/mg-dataset
fi
data=$build_dir/data
stamp=$data/.mg-dataset-done
if (( !dataset_tool_only )) && [[ ! -f "$stamp" || "$dataset_tool" -nt "$stamp" ]]; then
  "$dataset_tool" "$data"
  touch "$stamp"
fi

obj=$build_dir/web-obj
out=$build_dir/web
mkdir -p "$obj/jpeg" "$obj/engine" "$out"

# Compiles each source whose object is older than it, than its flags or
# than the newest header of src/ (a header change rebuilds everything).
# The compiler is emscripten's clang, called with the flags em++ gives it
# (em++ --cflags): the same objects, without em++'s own start-up for each
# file, which cost as much as compiling the smaller ones.
headers=$obj/headers.stamp
newest=$(find src -name '*.h' -printf '%T@\n' | sort -n | tail -1)
touch -d "@$newest" "$headers"
# What emscripten says of itself, asked once per installed version (each
# question starts its Python): its clang, and the flags em++ gives it,
# plain and with SSE2 over 128-bit SIMD.
em_home=$(dirname "$(readlink -f "$(command -v em++)")")
em_answers=$obj/emscripten.answers
if [[ ! -s "$em_answers" || "$em_home/emscripten-version.txt" -nt "$em_answers" || \
      "$em_home/.emscripten" -nt "$em_answers" ]]; then
  clang_version=$(em-config CLANG_ADD_VERSION 2>/dev/null || true)
  printf '%s\n' "$(em-config LLVM_ROOT)/clang++${clang_version:+-$clang_version}" \
    "$(em++ --cflags)" "$(em++ --cflags -msse2 -msimd128)" > "$em_answers.new"
  mv "$em_answers.new" "$em_answers"
fi
{ read -r clang; read -r em_cflags; read -r em_simd_cflags; } < "$em_answers"
object_of() {  # object_of OBJ_DIR SOURCE: sets object
  object=$1/${2//\//_}.o
}
compile() {  # compile OBJ_DIR FLAGS_FILE SOURCE...
  local dir=$1 flags=$2 f object stale=()
  shift 2
  for f in "$@"; do
    object_of "$dir" "$f"
    if [[ ! -f "$object" || "$f" -nt "$object" || "$flags" -nt "$object" || "$headers" -nt "$object" ]]; then
      stale+=("$f")
    fi
  done
  [[ ${#stale[@]} -eq 0 ]] && return 0
  printf '%s\n' "${stale[@]}" | xargs -P "$jobs" -I{} sh -c '
    echo "  emcc {}"; "$3" $(cat "$1") -c "{}" -o "$0/$(echo "{}" | tr / _).o" || exit 255
  ' "$dir" "$flags" "$headers" "$clang"
}

# libjpeg-turbo, plain C (no SIMD).
jt=$deps/node_modules/jpeg-turbo/deps/libjpeg-turbo
# The package ships jconfig.h and jconfigint.h as templates: filled in
# here for a 32-bit target without SIMD.
mkdir -p "$obj/include"
write_if_changed() {  # write_if_changed FILE < content: keeps the date when equal
  local tmp
  tmp=$(mktemp)
  cat > "$tmp"
  if cmp -s "$tmp" "$1"; then rm -f "$tmp"; else mv "$tmp" "$1"; fi
}
write_if_changed "$obj/include/jconfig.h" <<'CONFIG'
#define JPEG_LIB_VERSION 62
#define LIBJPEG_TURBO_VERSION 1.4.1
#define C_ARITH_CODING_SUPPORTED 1
#define D_ARITH_CODING_SUPPORTED 1
#define BITS_IN_JSAMPLE 8
#define HAVE_STDDEF_H 1
#define HAVE_STDLIB_H 1
#define HAVE_UNSIGNED_CHAR 1
#define HAVE_UNSIGNED_SHORT 1
#define MEM_SRCDST_SUPPORTED 1
#define SIZEOF_SIZE_T 4
CONFIG
write_if_changed "$obj/include/jconfigint.h" <<'CONFIG'
#define BUILD "web"
#define INLINE inline
#define PACKAGE_NAME "libjpeg-turbo"
#define VERSION "1.4.1"
CONFIG
echo "$em_cflags -x c -O2 -w -I$obj/include -I$jt" | write_if_changed "$obj/jpeg.flags"
jpeg_sources=()
for f in jcapimin jcapistd jccoefct jccolor jcdctmgr jchuff jcinit jcmainct jcmarker jcmaster \
         jcomapi jcparam jcphuff jcprepct jcsample jctrans jdapimin jdapistd jdatadst jdatasrc \
         jdcoefct jdcolor jddctmgr jdhuff jdinput jdmainct jdmarker jdmaster jdmerge jdphuff \
         jdpostct jdsample jdtrans jerror jfdctflt jfdctfst jfdctint jidctflt jidctfst jidctint \
         jidctred jquant1 jquant2 jutils jmemmgr jmemnobs jaricom jcarith jdarith jsimd_none; do
  jpeg_sources+=("$jt/$f.c")
done
compile "$obj/jpeg" "$obj/jpeg.flags" "${jpeg_sources[@]}"

# The engine on the web platform layer: the SDL files of src/platform/ are
# replaced by src/platform/web/. The player runs there a pass per display
# frame; its native loop and test tap (player_main.cpp) stay native. Its
# SSE2 paths are built over WebAssembly's 128-bit SIMD (platform/sse2.h);
# conversions to integers saturate in one instruction (the engine checks
# ranges itself), and memset and memcpy are single instructions. em++'s
# -disable-lsr is left out: with loop strength reduction the show's
# frames came about a tenth faster.
# toml++ (header only, Debian's) through a folder of its own: the system's
# whole include folder would clash with emscripten's headers.
toml_header=$(find /usr/include /usr/local/include -maxdepth 2 -path '*toml++/toml.h' 2>/dev/null | head -1)
[[ -n "$toml_header" ]] || { echo "build-web: toml++ is missing (scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$obj/toml-include"
ln -sfn "$(dirname "$toml_header")" "$obj/toml-include/toml++"
write_if_changed "$obj/engine.flags" <<FLAGS
${em_simd_cflags//-mllvm -disable-lsr/} -mnontrapping-fptoint -mbulk-memory -msign-ext
-std=c++20 -O3 -Wall -Wextra -I$root/src -I$obj/include -I$jt -isystem $obj/toml-include
-include $root/src/platform/web/bit_cast_shim.h -DMG_FULLSCREEN=0
FLAGS
# The default show file, carried inside the program.
scripts/embed-text.sh kDefaultShowFile shows/default.toml "$obj/default_show_file.cpp"
engine_sources=("$obj/default_show_file.cpp")
for f in src/*/*.cpp src/platform/web/*.cpp src/main_web.cpp; do
  case $f in
    src/platform/events.cpp|src/platform/message_box.cpp|src/platform/music.cpp|\
    src/platform/presentation.cpp|src/platform/window.cpp|src/display/png_file.cpp|\
    src/platform/file_watch.cpp|src/platform/child_process.cpp|src/platform/module_timing.cpp|\
    src/platform/sync_socket.cpp|\
    src/runtime/player_main.cpp) continue ;;
  esac
  engine_sources+=("$root/$f")
done

if (( dataset_tool_only )); then
  # The floors the tool uses, in an archive: the linker takes what it needs.
  # Of the higher ones, only the show's table (its times set the music's).
  tool_engine=()
  for f in "${engine_sources[@]}"; do
    case $f in */src/platform/*|*/src/display/*|*/src/pictures/*|*/src/math/*|*/src/raster/*|\
               */src/scene/*|*/src/assets/*|*/src/timeline/show_table.cpp|*/src/runtime/default_show.cpp)
      tool_engine+=("$f") ;;
    esac
  done
  compile "$obj/engine" "$obj/engine.flags" "${tool_engine[@]}"
  mkdir -p "$obj/mg-dataset" "$build_dir/web-tools"
  tool_sources=("$root"/tools/mg-dataset/*.cpp)
  compile "$obj/mg-dataset" "$obj/engine.flags" "${tool_sources[@]}"
  tool_objects=()
  for f in "${tool_sources[@]}"; do object_of "$obj/mg-dataset" "$f"; tool_objects+=("$object"); done
  rm -f "$obj/mg-dataset/engine.a"
  archive=()
  for f in "${tool_engine[@]}" "${jpeg_sources[@]}"; do
    case $f in "$jt"/*) object_of "$obj/jpeg" "$f" ;;
                     *) object_of "$obj/engine" "$f" ;;
    esac
    archive+=("$object")
  done
  emar rcs "$obj/mg-dataset/engine.a" "${archive[@]}"
  echo "  link mg-dataset.js"
  em++ -O2 "${tool_objects[@]}" "$obj/mg-dataset/engine.a" -o "$build_dir/web-tools/mg-dataset.js" \
    -sNODERAWFS=1 -sENVIRONMENT=node -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  echo "build-web: node $build_dir/web-tools/mg-dataset.js DIR"
  exit 0
fi
compile "$obj/engine" "$obj/engine.flags" "${engine_sources[@]}"

# Only the objects of today's sources: a moved file leaves its old object
# behind. The list is part of the link's flags, so a source gone relinks.
objects=()
for f in "${jpeg_sources[@]}"; do object_of "$obj/jpeg" "$f"; objects+=("$object"); done
for f in "${engine_sources[@]}"; do object_of "$obj/engine" "$f"; objects+=("$object"); done
link_flags=(-O3 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_mg_web_post,_mg_web_file_written
  -sEXPORTED_RUNTIME_METHODS=callMain,ccall,FS)
printf '%s\n' "${link_flags[@]}" "${objects[@]}" | write_if_changed "$obj/link.flags"
wasm=$out/morrowglint.wasm
if [[ ! -f "$wasm" || ! -f "$out/morrowglint.js" || "$obj/link.flags" -nt "$wasm" ]] ||
   [[ -n $(find "${objects[@]}" -newer "$wasm" -print -quit) ]]; then
  echo "  link morrowglint.js"
  em++ "${link_flags[@]}" "${objects[@]}" -o "$out/morrowglint.js"
fi

# The data set, packed apart from the code: a changed file repacks it, and
# the module stays as the browser has it. data-files.txt names the files
# (?dev reloads them from data/, served beside the page).
ln -sfn ../data "$out/data"
# ?show=NAME plays shows/NAME.toml, served beside the page.
ln -sfn "$root/shows" "$out/shows"
(cd "$data" && ls -1) | write_if_changed "$out/data-files.txt"
# A data set written again with the same bytes (mg-dataset rebuilt) keeps
# the package: the sum of the packed files is compared when a file's date
# is past the sum's, the date of the last look.
package=$out/morrowglint.data
packed_sum=$obj/data.sum
data_sum() { (cd "$data" && find . -type f ! -name .mg-dataset-done -print0 | sort -z | xargs -0 sha1sum | sha1sum); }
repack=
if [[ ! -f "$package" || ! -f "$package.js" || ! -f "$packed_sum" ]]; then
  repack=1
elif [[ "$out/data-files.txt" -nt "$packed_sum" || -n $(find "$data" -newer "$packed_sum" -print -quit) ]]; then
  if [[ "$(data_sum)" == "$(cat "$packed_sum")" ]]; then touch "$packed_sum"; else repack=1; fi
fi
if [[ -n "$repack" ]]; then
  echo "  pack morrowglint.data"
  # Made aside and moved in whole; the loader names the package by the
  # name it was made under.
  rm -rf "$obj/pack" && mkdir -p "$obj/pack"
  (cd "$obj/pack" && python3 "$em_home/tools/file_packager.py" morrowglint.data --preload "$data@/" \
     --exclude '*/.mg-dataset-done' --js-output=morrowglint.data.js >/dev/null 2>pack.log) ||
    { cat "$obj/pack/pack.log" >&2; exit 1; }
  mv "$obj/pack/morrowglint.data" "$obj/pack/morrowglint.data.js" "$out/"
  data_sum > "$packed_sum"
fi

copy_if_changed() {  # copy_if_changed FILE... FOLDER: keeps the date of an equal copy
  local to=${*: -1} f
  for f in "${@:1:$#-1}"; do cmp -s "$f" "$to/$(basename "$f")" || cp "$f" "$to/"; done
}
copy_if_changed web/index.html web/page.js "$out"
copy_if_changed "$deps"/node_modules/chiptune3/{chiptune3.js,chiptune3.worklet.js,libopenmpt.worklet.js} "$out"
cmp -s "$deps"/node_modules/chiptune3/LICENSE "$out/chiptune3.LICENSE" ||
  cp "$deps"/node_modules/chiptune3/LICENSE "$out/chiptune3.LICENSE"

# The compressed copies the server sends, each made again when its file is
# newer: brotli at its best (what browsers take), gzip at its best for the
# rest. Without the brotli program only gzip's (the server then sends those).
served=(index.html page.js morrowglint.js morrowglint.wasm morrowglint.data morrowglint.data.js
        chiptune3.js chiptune3.worklet.js libopenmpt.worklet.js data-files.txt)
have_brotli=$(command -v brotli || true)
pids=()
for f in "${served[@]}"; do
  f=$out/$f
  if [[ ! -f "$f.gz" || "$f" -nt "$f.gz" ]]; then
    { gzip -9 -n -c "$f" > "$f.gz.new" && mv "$f.gz.new" "$f.gz"; } &
    pids+=($!)
  fi
  if [[ -n "$have_brotli" && ( ! -f "$f.br" || "$f" -nt "$f.br" ) ]]; then
    { brotli -q 11 -c "$f" > "$f.br.new" && mv "$f.br.new" "$f.br"; } &
    pids+=($!)
  fi
done
[[ ${#pids[@]} -gt 0 ]] && echo "  compress ${#pids[@]} copies"
for p in "${pids[@]}"; do wait "$p"; done
echo "build-web: the page is in $out (./play.sh --web serves it)"
