#!/usr/bin/env bash
# Runs every ```sh block of docs/*.md, as a new user would type it from the
# top of the repository, and fails naming the page and line of each block
# that does not succeed.
#
#   tests/docs/run-doc-commands.sh BUILD_DIR [PAGE.md...]
#
# Each page runs in a scratch directory of its own that holds links named
# build (to BUILD_DIR), scripts, docs and shows, so `build/mg-capture ...` and
# `scripts/...` work as written; its blocks run one after another in it
# (a later block may use what an earlier one wrote). The pages run side by
# side. Headless: dummy video
# and sound drivers, no message boxes. A block right after the line
#   <!-- not run by the docs test: REASON -->
# is left out and named in the output with its reason. A page whose
# examples leave anything at the top besides data/ and out/ fails (they
# are typed in the repository). Every source file
# a page names in backquotes (`src/assets/side_files.cpp`, `raster/span.h`)
# must exist.
set -uo pipefail

root=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
build=$(cd "${1:?usage: run-doc-commands.sh BUILD_DIR [PAGE.md...]}" && pwd)
shift
pages=("$@")
[[ ${#pages[@]} -gt 0 ]] || pages=("$root"/docs/*.md)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MG_NO_MESSAGE_BOX=1
export MG_DOCS_TEST=1
per_block_seconds=${MG_DOCS_BLOCK_TIMEOUT:-120}

failures=0
blocks=0
skipped=0

# Every source file a page names in backquotes must exist (files move).
for page in "${pages[@]}"; do
    while IFS= read -r path; do
        [[ -e "$root/$path" || -e "$root/src/$path" ]] || {
            echo "$(basename "$page"): names $path, which does not exist"
            failures=$((failures + 1))
        }
    done < <(grep -ohE '`(src/|tools/|tests/|scripts/|bench/|fuzz/)?[a-z_-]+/[a-z_0-9.-]+\.(cpp|h|sh|cmake|txt)`' "$page" | tr -d '`' | sort -u)
done
# Runs the blocks of one page; the last line of its output counts them.
run_page() {
    local page=$1 blocks=0 skipped=0 failures=0
    name=$(basename "$page")
    work=$(mktemp -d)
    ln -s "$build" "$work/build"
    ln -s "$root/scripts" "$work/scripts"
    ln -s "$root/docs" "$work/docs"
    ln -s "$root/shows" "$work/shows"
    in_block=0
    skip_reason=""
    pending=""
    line_number=0
    start_line=0
    block=""
    while IFS= read -r line || [[ -n "$line" ]]; do
        line_number=$((line_number + 1))
        if (( in_block )); then
            if [[ "$line" == '```' ]]; then
                in_block=0
                if [[ -n "$skip_reason" ]]; then
                    echo "$name:$start_line: not run: $skip_reason"
                    skipped=$((skipped + 1))
                else
                    blocks=$((blocks + 1))
                    printf '%s' "$block" > "$work/.block.sh"
                    started=$(date +%s%N)
                    if (cd "$work" && timeout "$per_block_seconds" bash -euo pipefail .block.sh \
                            > "$work/.block.out" 2>&1); then
                        ms=$(( ($(date +%s%N) - started) / 1000000 ))
                        printf '%s:%d: ok (%d.%02d s)\n' "$name" "$start_line" $((ms / 1000)) $((ms % 1000 / 10))
                    else
                        echo "$name:$start_line: FAILED:"
                        sed 's/^/    | /' "$work/.block.sh"
                        echo "    output:"
                        tail -n 30 "$work/.block.out" | sed 's/^/    > /'
                        failures=$((failures + 1))
                    fi
                fi
                skip_reason=""
            else
                block+="$line"$'\n'
            fi
            continue
        fi
        if [[ "$line" =~ ^\<\!--\ not\ run\ by\ the\ docs\ test:\ (.*)\ --\>$ ]]; then
            pending=${BASH_REMATCH[1]}
            continue
        fi
        if [[ "$line" == '```sh' ]]; then
            in_block=1
            start_line=$line_number
            block=""
            skip_reason=$pending
        fi
        [[ -n "$line" ]] && pending=""
    done < "$page"
    # The examples write into data/ and out/ only (git ignores both): a
    # user who types them leaves nothing else in the repository.
    for entry in "$work"/* "$work"/.[!.]*; do
        [[ -e "$entry" ]] || continue
        case $(basename "$entry") in
            build|scripts|docs|shows|data|out|.block.sh|.block.out) ;;
            *) echo "$name: the examples leave $(basename "$entry") at the top of the repository (write it under out/)"
               failures=$((failures + 1)) ;;
        esac
    done
    rm -rf "$work"
    echo "counts $blocks $skipped $failures"
}

# The pages run side by side, each in its own directory.
logs=$(mktemp -d)
for page in "${pages[@]}"; do
    run_page "$page" > "$logs/$(basename "$page").log" 2>&1 &
done
wait
for page in "${pages[@]}"; do
    log=$logs/$(basename "$page").log
    grep -v '^counts ' "$log"
    read -r _ b k f < <(grep '^counts ' "$log" || echo "counts 0 0 1")
    blocks=$((blocks + b))
    skipped=$((skipped + k))
    failures=$((failures + f))
done
rm -rf "$logs"
echo "docs commands: $blocks blocks run, $skipped left out, $failures failed"
(( failures == 0 ))
