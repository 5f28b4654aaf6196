#!/usr/bin/env bash
# The interpreter's fuzz target is built with every other one (tests/fuzz);
# this folder keeps its seeds and the regression scripts the language tests
# read.
exec bash "$(cd "$(dirname "$0")/../../fuzz" && pwd)/build.sh" "$@"
