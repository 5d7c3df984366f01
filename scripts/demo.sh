#!/usr/bin/env bash
# Builds everything, starts the application server on its SQLite default with demo data and then
# the host window with the module, logged in as the demo user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display: start this command from a desktop session (or set DISPLAY); the server alone runs with build/bin/zel-appserver." >&2
  exit 1
fi
port=${ZEL_PORT:-47110}
build/bin/zel-appserver --listen "127.0.0.1:$port" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
pwfile=$(mktemp)
chmod 600 "$pwfile"
printf '%s' "${ZEL_DEMO_PASSWORD:-demo}" >"$pwfile"
build/bin/zel-host --server "127.0.0.1:$port" --user DEMO --password-file "$pwfile" "$@"
rm -f "$pwfile"
