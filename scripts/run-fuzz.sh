#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (address and undefined-behaviour
# sanitizers on) and runs one of them, seeded by our own seed maker and the kept
# regression inputs.
#   scripts/run-fuzz.sh TARGET [SECONDS] [extra libFuzzer flags...]
# TARGET: audio_import, container_loader, ir_list_import, preset_dump, protocol_intake.
# New corpus entries go to build-fuzz/fuzz/corpus/TARGET, findings to
# build-fuzz/fuzz/findings/TARGET.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TARGET="${1:?usage: scripts/run-fuzz.sh TARGET [SECONDS] [libFuzzer flags...]}"
SECONDS_TO_RUN="${2:-600}"
shift $(( $# < 2 ? $# : 2 ))

OSTRAVEL_PACKAGES+=(clang libclang-rt-14-dev)
ostravel_install_packages

BUILD_DIR="${OSTRAVEL_BUILD_DIR:-$OSTRAVEL_ROOT/build-fuzz}"
CC=clang CXX=clang++ ostravel_configure "$BUILD_DIR" -DOSTRAVEL_FUZZ=ON \
    -DOSTRAVEL_BUILD_TESTS=OFF -DOSTRAVEL_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD_DIR" --target ostravel_fuzz_programs -j "$(ostravel_jobs)" >&2

FUZZ_DIR="$BUILD_DIR/fuzz"
"$FUZZ_DIR/ostravel_fuzz_seeds" "$FUZZ_DIR/seeds"
mkdir -p "$FUZZ_DIR/corpus/$TARGET" "$FUZZ_DIR/findings/$TARGET"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# A single allocation above 64 MB is a finding: no input of these parsers needs one.
exec "$FUZZ_DIR/fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix="$FUZZ_DIR/findings/$TARGET/" "$@" \
    "$FUZZ_DIR/corpus/$TARGET" "$FUZZ_DIR/seeds/$TARGET" "$OSTRAVEL_ROOT/fuzz/regressions/$TARGET"
