#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a while each: make fuzz FUZZ_SECONDS=60.
# Usage: tests/fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# Everything it writes stays under BUILD_DIR: the growing corpus, seeds taken from the
# shipped content, crash artifacts and the fuzzers' scratch and data folders.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$1 seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in tests/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{texts,catalogue,names,presets,industries,animation,manifest,svg}
cp content/texts/en/*.json "$seeds/texts/"
for table in items goods armor weapon_types weapons ammo calibers attachments transport_types; do
    cp "content/catalogue/$table.json" "$seeds/catalogue/"
done
cp content/names/*.json "$seeds/names/"
cp content/presets/*.json "$seeds/presets/"
mkdir -p "$seeds/scripted_people" && cp content/presets/scripted_people.json "$seeds/scripted_people/"
cp content/economy/*.json "$seeds/industries/"
cp content/animation/frames.json content/animation/boundaries.json "$seeds/animation/"
cp assets/art/library.json "$seeds/manifest/shipped.json"
cp tests/fixtures/media/art/library.json "$seeds/manifest/fixture.json"
# A sample of the shipped art: every tenth picture small enough for the length bound.
find assets/art -name '*.svg' -size -16k | sort | awk 'NR % 10 == 1' | while read -r f; do
    cp "$f" "$seeds/svg/"
done

# The JSON dictionary, with every key and placeholder the shipped content uses.
dict=$seeds/json.dict
cp tests/fuzz/json.dict "$dict"
grep -rhoE '"[A-Za-z_][A-Za-z0-9_]*"[[:space:]]*:' content assets/art/library.json | grep -oE '"[^"]*"' |
    sort -u | sed 's/"/\\"/g; s/.*/"&"/' >>"$dict"
grep -rhoE '@[A-Za-z]+@' content | sort -u | sed 's/.*/"&"/' >>"$dict"

max_len() {
    case $1 in
    library_names) echo 256 ;;
    svg) echo 16384 ;;
    presets) echo 262144 ;; # the town table is that large
    *) echo 65536 ;;
    esac
}

failed=()
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t artifacts=$build/artifacts/$t/
    mkdir -p "$corpus" "$artifacts" "$build/tmp" "$build/xdg"
    dirs=("$corpus" "tests/fuzz/corpus/$t")
    [ -d "$seeds/$t" ] && dirs+=("$seeds/$t")
    options=()
    case $t in texts | catalogue | names | presets | scripted_people | industries | animation | manifest) options+=(-dict="$dict") ;; esac
    echo "== fuzz $t for ${seconds}s"
    if ! TMPDIR=$build/tmp XDG_DATA_HOME=$build/xdg SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp \
        "$build/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$artifacts" -print_final_stats=1 "${options[@]}" "${dirs[@]}" >"$build/$t.log" 2>&1; then
        failed+=("$t")
        tail -n 40 "$build/$t.log"
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/$t.log" | tr -s ' \n' ' '
        echo
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: faults found by ${failed[*]}; reproducers in $build/artifacts/" >&2
    exit 1
fi
echo "fuzz: no faults in ${targets[*]}"
