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
# A program that already answers on the port would take the window's requests: the demo only
# talks to the server it starts itself.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "Port $port on 127.0.0.1 is already in use by another program: the demo does not connect to a server it did not start. Stop that program or choose another port with ZEL_PORT=<port>." >&2
  exit 1
fi
server=
pwfile=$(mktemp)
cleanup() {
  rm -f "$pwfile"
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# --demo: a new database gets the demo companies and users (without it a new database has no account).
build/bin/zel-appserver --demo --listen "127.0.0.1:$port" &
server=$!
ready=
# A new database takes a few seconds: the demo users' passwords are hashed slowly on purpose.
for _ in $(seq 600); do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "zel-appserver ended before it listened on 127.0.0.1:$port." >&2
    exit 1
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "zel-appserver does not answer on 127.0.0.1:$port (another program may hold the port; set ZEL_PORT)." >&2
  exit 1
fi
# The password reaches the host through a file only this user can read, never on a command line.
chmod 600 "$pwfile"
printf '%s' "${ZEL_DEMO_PASSWORD:-demo}" >"$pwfile"
build/bin/zel-host --server "127.0.0.1:$port" --user DEMO --password-file "$pwfile" "$@"
