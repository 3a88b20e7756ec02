#!/usr/bin/env bash
# End-to-end check of the HTTP engine with the system's curl: starts the test server
# (natively, or under Wine when it is a .exe) on free plain and TLS ports with the test
# certificate, and checks what curl gets.
#
#   curl_check.sh <testdata folder> <iserver_testserver or iserver_testserver.exe>
set -euo pipefail

testdata=$1
server=$2
command -v curl >/dev/null 2>&1 || { echo "curl is missing (scripts/deps.sh installs it)"; exit 1; }

work=$(mktemp -d /tmp/tidora-curl-check.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

content=$testdata/web/content
cert=$testdata/net/server.pem
run=("$server")
if [[ "$server" == *.exe ]]; then
  # Under Wine the program sees the Linux folders as drive Z:.
  content=$(winepath -w "$content" 2>/dev/null)
  cert=$(winepath -w "$cert" 2>/dev/null)
  run=(wine "$server")
fi

"${run[@]}" "$content" --port 0 --tls-port 0 --cert "$cert" --address 127.0.0.1 --seconds 300 \
  >"$work/server.log" 2>&1 </dev/null &
pid=$!
plain=""
tls=""
for _ in $(seq 300); do
  plain=$(sed -n 's/^plain port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
  tls=$(sed -n 's/^tls port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
  [ -n "$plain" ] && [ -n "$tls" ] && break
  sleep 0.1
done
if [ -z "$plain" ] || [ -z "$tls" ]; then
  echo "the test server did not start:"; cat "$work/server.log"; exit 1
fi

failures=0
passes=0
check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL $1: expected [$2], got [$3]"
  fi
}
contains() {  # name, needle, haystack
  if [[ "$3" == *"$2"* ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL $1: [$2] not in [$3]"
  fi
}
c() { curl -s --max-time 20 "$@"; }

check "static file" "$(cat "$testdata/web/content/hello.htm")" "$(c "http://127.0.0.1:$plain/hello.htm")"
check "4 KB over TLS, certificate verified" "$(sha1sum <"$testdata/web/content/4k.htm")" \
  "$(c --cacert "$testdata/net/ca.pem" "https://localhost:$tls/4k.htm" | sha1sum)"
check "unknown root refused" "60" "$(c -o /dev/null "https://localhost:$tls/4k.htm"; echo $?)"
contains "plain request to the TLS port" "HTTP/1.1 400 Bad Request" "$(c -i "http://127.0.0.1:$tls/hello.htm")"
contains "template" "Visits in this session: <!--@@Visits@@-->0" "$(c "http://127.0.0.1:$plain/index.xtm")"
contains "unknown tag" "<b>Replacetag not known!</b>" "$(c "http://127.0.0.1:$plain/index.xtm")"

head=$(c -i -o /dev/null -D - "http://127.0.0.1:$plain/visit.add?JumpTo=/index.xtm")
contains "redirect" "HTTP/1.1 302 Found" "$head"
contains "redirect target" "Location: /index.xtm" "$head"
contains "cookie flags" "; path=/; HttpOnly; SameSite=Lax" "$head"
contains "session over redirect" "Visits in this session: <!--@@Visits@@-->1" \
  "$(c -L -c "$work/jar" -b "$work/jar" "http://127.0.0.1:$plain/visit.add?JumpTo=/index.xtm")"
contains "foreign redirect refused" "Location: /" \
  "$(c -i -o /dev/null -D - "http://127.0.0.1:$plain/visit.add?JumpTo=http://example.invalid/")"
contains "no JumpTo: the fixed page" "No url was given." "$(c -L "http://127.0.0.1:$plain/visit.add?JumpTo=")"
check "traversal refused" "403" \
  "$(c --path-as-is -o /dev/null -w '%{http_code}' "http://127.0.0.1:$plain/../../etc/passwd")"
check "device name refused" "403" "$(c -o /dev/null -w '%{http_code}' "http://127.0.0.1:$plain/con.htm")"
check "missing file" "404" "$(c -o /dev/null -w '%{http_code}' "http://127.0.0.1:$plain/missing.htm")"
contains "parameter escaped" "&lt;b&gt;&quot;x&quot;" \
  "$(c "http://127.0.0.1:$plain/index.xtm?name=%3Cb%3E%22x%22")"

echo "$passes passed, $failures failed"
if [ "$failures" -ne 0 ]; then
  echo "server output:"
  cat "$work/server.log"
fi
[ "$failures" -eq 0 ]
