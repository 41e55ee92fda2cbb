# Sourced by the session scripts.
# wait_for LIMIT COMMAND...: waits up to LIMIT seconds for the command to
# succeed, trying every 0.05 s; prints the time it took.
wait_for() {
  local limit=$1; shift
  local t0=$(date +%s.%N)
  while :; do
    if "$@"; then printf '%.2f' "$(echo "$(date +%s.%N) - $t0" | bc)"; return 0; fi
    (( $(echo "$(date +%s.%N) - $t0 > $limit" | bc) )) && return 1
    sleep 0.05
  done
}
