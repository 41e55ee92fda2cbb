# chromium_page.sh - sourced by the web page tests: serves a folder on
# 127.0.0.1 with python3 -m http.server and loads pages of it in headless
# Chromium, each run with a fresh profile.
#
#   serve_folder DIR              sets web_port; the server ends with the script
#   chromium_dump URL BUDGET_MS [FLAG...]   prints the page's DOM after
#                                 BUDGET_MS of virtual time

web_server_pid=
web_profiles=()

web_cleanup() {
  if [[ -n "$web_server_pid" ]]; then kill "$web_server_pid" 2>/dev/null || true; fi
  local p
  for p in "${web_profiles[@]}"; do rm -rf "$p"; done
}
trap web_cleanup EXIT

serve_folder() {
  web_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$1" >/dev/null 2>&1 &
  web_server_pid=$!
  local i
  for i in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$web_port/')" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the test server on 127.0.0.1:$web_port did not start" >&2
  return 1
}

chromium_dump() {
  local url=$1 budget=$2
  shift 2
  local profile
  profile=$(mktemp -d)
  web_profiles+=("$profile")
  local flags=(--headless=new --disable-gpu --no-first-run --disable-background-networking
               --disable-component-update --disable-sync "--user-data-dir=$profile")
  # Chromium's sandbox refuses to run as root.
  [[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
  timeout 600 chromium "${flags[@]}" "$@" "--virtual-time-budget=$budget" --dump-dom "$url" 2>/dev/null
}
