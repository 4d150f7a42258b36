#!/usr/bin/env bash
# Sites behind proxies on the real back ends: DedeCMS 5.7.88 UTF-8 (web root of 8081) and DedeBIZ
# 6.2.10 (web root of 8083), each served for this script by an Apache site of its own (8098, 8099)
# on three addresses, whose access log writes the address each request came from (%a).
#   tinyproxy  on 127.0.0.2:8888, going out from 127.0.0.2, Basic authentication
#   tinyproxy  on 127.0.0.4:8888, the same but CONNECT to port 443 only (as many proxies are set)
#   microsocks on 127.0.0.3:1080, going out from 127.0.0.3, user and password
# Per back end four records: one through each tinyproxy (to 127.0.0.5 and 127.0.0.7), one through
# microsocks (to 127.0.0.6), one direct (to 127.0.0.1); the access log also tells which requests
# came on a kept-alive connection (the first tinyproxy tunnels them, the second carries each anew). Then the failures: a stopped proxy, a wrong password at
# each proxy, and tinyproxy killed while a site publishes through it. Each site must fail with its
# reason, nothing of a proxied site may arrive from 127.0.0.1, and no article may be stored twice.
# Prints Markdown tables. Run as root (adds and removes two Apache sites; everything that posts
# runs under flock /tmp/real-backends.lock). Articles it makes are deleted at the end.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OZ_BIN="${OZ_BIN:-$ROOT/build/bin/orvane-zentrel}"
WORK="$(mktemp -d /tmp/oz-proxy.XXXXXX)"
chmod 755 "$WORK"
SECRET="oz-$RANDOM-pw-$RANDOM"  # appears nowhere else: any output holding it leaked it
PIDS=()

# label port web-root admin-folder database
BACKENDS=("5.7.88-UTF8 8098 /var/www/dedecms dede dedecms" "DedeBIZ-6.2.10 8099 /var/www/dedebiz6 admin dedebiz6")

sites_up() {
    local conf=/etc/apache2/sites-available/oz-proxy.conf
    echo "# Made by the proxy acceptance script of Orvane·Zentrel; removed when it ends." >"$conf"
    for backend in "${BACKENDS[@]}"; do
        read -r label port root admin database <<<"$backend"
        cat >>"$conf" <<CONF
Listen 127.0.0.1:$port
Listen 127.0.0.5:$port
Listen 127.0.0.6:$port
Listen 127.0.0.7:$port
<VirtualHost 127.0.0.1:$port 127.0.0.5:$port 127.0.0.6:$port 127.0.0.7:$port>
    DocumentRoot $root
    CustomLog $WORK/access-$port.log "%a %A %m %U %>s %k"
    <Directory $root>
        AllowOverride All
        Require all granted
        DirectoryIndex index.php index.html
    </Directory>
</VirtualHost>
CONF
    done
    a2ensite -q oz-proxy >/dev/null
    apachectl graceful
    sleep 1
}

sites_down() {
    a2dissite -q oz-proxy >/dev/null 2>&1 || true
    rm -f /etc/apache2/sites-available/oz-proxy.conf
    apachectl graceful || true
}

# start_tinyproxy [ADDRESS [CONFIG-LINE]]: tinyproxy on ADDRESS:8888 (127.0.0.2), going out from it.
start_tinyproxy() {
    local address="${1:-127.0.0.2}"
    local dir="$WORK/tinyproxy-$address"
    mkdir -p "$dir"
    chmod 777 "$dir"
    cat >"$dir/tinyproxy.conf" <<CONF
User nobody
Group nogroup
Port 8888
Listen $address
Bind $address
Timeout 60
LogFile "$dir/tinyproxy.log"
LogLevel Info
MaxClients 50
Allow 127.0.0.0/8
BasicAuth oz $SECRET
DisableViaHeader Yes
${2:-}
CONF
    tinyproxy -d -c "$dir/tinyproxy.conf" >"$dir/out.log" 2>&1 &
    local pid=$!
    PIDS+=("$pid")
    [[ "$address" == 127.0.0.2 ]] && TINYPROXY=$pid
    sleep 0.5
}

start_microsocks() {
    microsocks -i 127.0.0.3 -p 1080 -b 127.0.0.3 -u oz -P "$SECRET" >"$WORK/microsocks.log" 2>&1 &
    MICROSOCKS=$!
    PIDS+=("$MICROSOCKS")
    sleep 0.5
}

cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for data in "$WORK"/data-*; do
        [[ -f "$data/manifest.json" ]] && python3 "$HERE/tally.py" "$data" --clean >/dev/null 2>&1 || true
    done
    sites_down
    rm -rf "$WORK"
}
trap cleanup EXIT

# settings DATA JSON-SITES [ARTICLES]: a data folder with one record per site.
settings() {
    python3 "$HERE/make_settings.py" "$1" "{\"scenario\": \"p$RANDOM\", \"options\": {\"同时站点数\": \"6\"},
        \"sites\": $2}"
}

# site DOMAIN ADMIN DATABASE PROXY TITLES [INTERVAL]: one record as make_settings.py takes it.
site() {
    printf '{"domain": "%s", "category": 2, "database": "%s", "titles": %s, "fields": {"目录": "%s", "代理服务器": "%s", "刷新HTML类型": 1, "更新间隔1": %s, "更新间隔2": %s}}' \
        "$1" "$3" "$5" "$2" "$4" "${6:-0}" "${6:-0}"
}

titles() {  # titles PREFIX N
    python3 -c "import json, sys; print(json.dumps([f'{sys.argv[1]}{i} 代理验收' for i in range(1, int(sys.argv[2]) + 1)], ensure_ascii=False))" "$1-$RANDOM-" "$2"
}

# run DATA: publishes with the program; its output is kept beside the settings.
run() {
    local p
    for p in 8098 8099; do : >"$WORK/access-$p.log"; done
    timeout 900 flock /tmp/real-backends.lock "$OZ_BIN" run --data-dir "$1" >"$1/run.out" 2>&1 || true
}

# count PORT DESTINATION SOURCE: requests of the access log that came to DESTINATION from SOURCE.
count() {
    awk -v d="$2" -v s="$3" '$1 == s && $2 == d { n++ } END { print n + 0 }' "$WORK/access-$1.log"
}

# kept PORT DESTINATION: requests to DESTINATION that came on a connection kept alive.
kept() {
    awk -v d="$2" '$2 == d && $6 > 0 { n++ } END { print n + 0 }' "$WORK/access-$1.log"
}

# Published and stored: the rows of a data folder's articles (one per article, none twice).
stored() {
    python3 "$HERE/tally.py" "$1" | python3 -c "import json, sys; r = json.load(sys.stdin); print(f\"{r['rows']} rows, {r['extra']} twice\")"
}

leaked() {
    # The settings file keeps the password, as it keeps the site's; nothing else may.
    if grep -rqs --exclude='Orvane·Zentrel.ini' -- "$SECRET" "$1"; then
        echo "LEAKED"
    else
        echo "none"
    fi
}

main() {
    [[ -x "$OZ_BIN" ]] || { echo "no program at $OZ_BIN" >&2; exit 2; }
    command -v tinyproxy >/dev/null && command -v microsocks >/dev/null ||
        { echo "needs tinyproxy and microsocks (apt-get install tinyproxy microsocks)" >&2; exit 2; }
    sites_up
    start_tinyproxy
    start_tinyproxy 127.0.0.4 "ConnectPort 443"
    start_microsocks
    local http="http://oz:$SECRET@127.0.0.2:8888" socks="socks5://oz:$SECRET@127.0.0.3:1080"
    local http443="http://oz:$SECRET@127.0.0.4:8888"

    echo "### Every request of a record takes its own way (2 articles per record)"
    echo
    echo "| back end | record | from 127.0.0.1 | from 127.0.0.2 (tinyproxy) | from 127.0.0.4 (tinyproxy, CONNECT to 443 only) | from 127.0.0.3 (microsocks) | of them on a kept-alive connection | stored (all four records) | password in output |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for backend in "${BACKENDS[@]}"; do
        read -r label port root admin database <<<"$backend"
        local data="$WORK/data-$port-ways"
        settings "$data" "[$(site "127.0.0.5:$port" "$admin" "$database" "$http" "$(titles h 2)"),
            $(site "127.0.0.6:$port" "$admin" "$database" "$socks" "$(titles s 2)"),
            $(site "127.0.0.7:$port" "$admin" "$database" "$http443" "$(titles t 2)"),
            $(site "127.0.0.1:$port" "$admin" "$database" "" "$(titles d 2)")]"
        run "$data"
        for way in "127.0.0.5 tinyproxy" "127.0.0.7 tinyproxy-443-only" "127.0.0.6 microsocks" "127.0.0.1 direct"; do
            read -r destination name <<<"$way"
            echo "| $label | $name ($destination:$port) | $(count "$port" "$destination" 127.0.0.1) |" \
                "$(count "$port" "$destination" 127.0.0.2) | $(count "$port" "$destination" 127.0.0.4) |" \
                "$(count "$port" "$destination" 127.0.0.3) | $(kept "$port" "$destination") |" \
                "$(stored "$data") | $(leaked "$data") |"
        done
    done
    echo

    echo "### A proxy that cannot be used: the site fails with its reason, nothing goes direct"
    echo
    echo "| back end | case | reason in the log | requests at the site | stored | password in output |"
    echo "|---|---|---|---|---|---|"
    for backend in "${BACKENDS[@]}"; do
        read -r label port root admin database <<<"$backend"
        local data="$WORK/data-$port-fail"
        settings "$data" "[$(site "127.0.0.5:$port" "$admin" "$database" "http://oz:$SECRET@127.0.0.2:8889" "$(titles a 1)"),
            $(site "127.0.0.6:$port" "$admin" "$database" "socks5://oz:wrong-$SECRET@127.0.0.3:1080" "$(titles b 1)"),
            $(site "127.0.0.1:$port" "$admin" "$database" "http://oz:wrong-$SECRET@127.0.0.2:8888" "$(titles c 1)")]"
        run "$data"
        local reason
        for case in "stopped proxy|代理服务器无法连接：127.0.0.2:8889|127.0.0.5" \
            "wrong password (microsocks)|代理服务器拒绝认证：127.0.0.3:1080|127.0.0.6" \
            "wrong password (tinyproxy)|代理服务器拒绝认证：127.0.0.2:8888|127.0.0.1"; do
            IFS='|' read -r name text destination <<<"$case"
            reason="$(grep -c -- "$text" "$data/run.out" || true)"
            local arrived
            arrived="$(awk -v d="$destination" '$2 == d { n++ } END { print n + 0 }' "$WORK/access-$port.log")"
            echo "| $label | $name | \"$text\" ×$reason | $arrived | $(stored "$data") | $(leaked "$data") |"
        done
    done
    echo

    echo "### tinyproxy killed while a site publishes through it (20 articles, 1 s apart)"
    echo
    echo "| back end | stored before the kill ends the site | counted by the program | stored twice | left 结果未知 (looked up by the next run) | from 127.0.0.1 | from 127.0.0.2 | reason in the log |"
    echo "|---|---|---|---|---|---|---|---|"
    for backend in "${BACKENDS[@]}"; do
        read -r label port root admin database <<<"$backend"
        local data="$WORK/data-$port-kill"
        [[ -n "${TINYPROXY:-}" ]] && kill "$TINYPROXY" 2>/dev/null || true
        sleep 0.5
        start_tinyproxy
        settings "$data" "[$(site "127.0.0.5:$port" "$admin" "$database" "$http" "$(titles k 20)" 1)]"
        run "$data" &
        local runner=$!
        # Killed once a few articles are stored.
        for _ in $(seq 1 120); do
            sleep 0.5
            local rows
            rows="$(python3 "$HERE/tally.py" "$data" | python3 -c "import json, sys; print(json.load(sys.stdin)['rows'])")"
            (( rows >= 3 )) && break
        done
        kill "$TINYPROXY" 2>/dev/null || true
        wait "$runner" || true
        local result
        result="$(python3 "$HERE/tally.py" "$data")"
        echo "| $label | $(echo "$result" | python3 -c "import json, sys; print(json.load(sys.stdin)['rows'])") |" \
            "$(echo "$result" | python3 -c "import json, sys; print(json.load(sys.stdin)['counted'])") |" \
            "$(echo "$result" | python3 -c "import json, sys; print(json.load(sys.stdin)['extra'])") |" \
            "$(grep -c "结果未知（" "$data/run.out" || true) |" \
            "$(count "$port" 127.0.0.5 127.0.0.1) | $(count "$port" 127.0.0.5 127.0.0.2) |" \
            "\"代理服务器无法连接：127.0.0.2:8888\" ×$(grep -c "代理服务器无法连接：127.0.0.2:8888" "$data/run.out" || true) |"
    done
    start_tinyproxy
}

main "$@"
