#!/bin/sh
# Configures and builds the form-reader fuzz target with clang in BUILD_DIR, then runs every
# input of corpus/ through it once. Exits non-zero when an input fails.
#
# To fuzz afterwards (NEW_DIR collects the inputs found, the corpus stays as it is):
#   BUILD_DIR/FormReaderFuzz -max_total_time=60 -dict=fuzz/form.dict NEW_DIR fuzz/corpus
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$1

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
"$build/FormReaderFuzz" "$here"/corpus/*.txt
