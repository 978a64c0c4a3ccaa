#!/usr/bin/env bash
# What `make run` starts: the newest main program the project has.
set -euo pipefail
BUILD=${1:-build}
exec "$BUILD/halvane"
