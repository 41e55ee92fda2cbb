# chromium_page.sh - sourced by the web page tests: serves a folder on
# 127.0.0.1 with the page's server (scripts/serve-web.py) and loads pages
# of it in headless Chromium, each run with a fresh profile.
#
#   serve_folder DIR              sets web_port; the server ends with the script
#   chromium_dump URL BUDGET_MS [FLAG...]   prints the page's DOM after
#                                 BUDGET_MS of virtual time
#   chromium_requests URL PATTERN COUNT SECONDS [FLAG...]   runs the page in
#                                 real time until the server has seen COUNT
#                                 requests matching PATTERN (at most SECONDS)
#                                 and prints their query strings, decoded

web_server_pid=
web_server_log=
web_browser_pid=
web_profiles=()

web_cleanup() {
  if [[ -n "$web_browser_pid" ]]; then kill "$web_browser_pid" 2>/dev/null || true; fi
  if [[ -n "$web_server_pid" ]]; then kill "$web_server_pid" 2>/dev/null || true; fi
  [[ -n "$web_server_log" ]] && rm -f "$web_server_log"
  local p
  for p in "${web_profiles[@]}"; do rm -rf "$p"; done
}
trap web_cleanup EXIT

serve_folder() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  web_server_log=$(mktemp)
  # A free port, which the server names on its first line.
  python3 "$root/scripts/serve-web.py" --port 0 "$1" >"$web_server_log" 2>&1 &
  web_server_pid=$!
  local i
  for i in $(seq 300); do
    web_port=$(sed -n 's|^serving http://127.0.0.1:\([0-9]*\)/$|\1|p' "$web_server_log")
    [[ -n "$web_port" ]] && return 0
    kill -0 "$web_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the test server did not start:" >&2
  cat "$web_server_log" >&2
  return 1
}

chromium_flags() {  # sets flags, with a fresh profile
  local profile
  profile=$(mktemp -d)
  web_profiles+=("$profile")
  flags=(--headless=new --disable-gpu --no-first-run --disable-background-networking
         --disable-component-update --disable-sync "--user-data-dir=$profile")
  # Chromium's sandbox refuses to run as root.
  if [[ $(id -u) -eq 0 ]]; then flags+=(--no-sandbox); fi
}

chromium_dump() {
  local url=$1 budget=$2
  shift 2
  local flags
  chromium_flags
  timeout 600 chromium "${flags[@]}" "$@" "--virtual-time-budget=$budget" --dump-dom "$url" 2>/dev/null
}

server_requests() {  # server_requests PATTERN FIRST_LINE: decoded query strings from that log line on
  tail -n "+$2" "$web_server_log" | grep -o "GET /$1?[^ ]*" | sed 's/^[^?]*?//' |
    python3 -c 'import sys, urllib.parse; [print(urllib.parse.unquote(l.strip())) for l in sys.stdin]'
}

chromium_requests() {
  local url=$1 pattern=$2 count=$3 seconds=$4
  shift 4
  local flags first
  first=$(( $(wc -l < "$web_server_log") + 1 ))
  chromium_flags
  chromium "${flags[@]}" "$@" "$url" >/dev/null 2>&1 &
  web_browser_pid=$!
  local waited=0
  while (( waited < seconds * 10 )); do
    (( $(server_requests "$pattern" "$first" | wc -l) >= count )) && break
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$web_browser_pid" 2>/dev/null || true
  wait "$web_browser_pid" 2>/dev/null || true
  web_browser_pid=
  server_requests "$pattern" "$first"
}
