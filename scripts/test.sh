#!/usr/bin/env bash
# Builds and runs every test. Server tests also run on PostgreSQL when ZEL_TEST_PG names a
# database (postgresql://user@host:port/db); .ci/run starts a throwaway cluster for that.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
