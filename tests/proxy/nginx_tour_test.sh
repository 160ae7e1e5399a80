#!/usr/bin/env bash
# The pages tour through a real nginx that terminates TLS in front of the
# development server: with the local authority's bundle every step passes (a step
# that needs a plain relay of its own is skipped); without it the tour's login step
# fails and names the certificate's fault.
#
#   nginx_tour_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail

bin=$1
source=$2
scratch=$(mktemp -d /tmp/trimelon-nginx-XXXXXX)
dev_pid=
nginx_pid=
cleanup() {
    [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    [[ -n $dev_pid ]] && kill "$dev_pid" 2>/dev/null && wait "$dev_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

nginx=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x $nginx ]] || { echo "nginx is not installed (scripts/install-deps.sh)" >&2; exit 1; }

bash "$source/scripts/make-test-certs.sh" "$scratch/certs"

"$bin/trimelon-devserver" --port 0 --db :memory: --seed demo --orgs 5 --cases 200 \
    >"$scratch/devserver.out" 2>"$scratch/devserver.err" &
dev_pid=$!
for _ in $(seq 300); do
    grep -q '^port=' "$scratch/devserver.out" 2>/dev/null && break
    sleep 0.1
done
dev_port=$(sed -n 's/^port=//p' "$scratch/devserver.out")
[[ -n $dev_port ]] || { cat "$scratch/devserver.err" >&2; exit 1; }

# A free loopback port for nginx: taken by the kernel, released, then given to nginx.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

mkdir -p "$scratch/nginx"
cat >"$scratch/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $scratch/nginx/nginx.pid;
error_log $scratch/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log $scratch/nginx/access.log;
    client_body_temp_path $scratch/nginx/body;
    proxy_temp_path $scratch/nginx/proxy;
    fastcgi_temp_path $scratch/nginx/fastcgi;
    uwsgi_temp_path $scratch/nginx/uwsgi;
    scgi_temp_path $scratch/nginx/scgi;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $scratch/certs/server.pem;
        ssl_certificate_key $scratch/certs/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        client_max_body_size 16m;
        gzip on;
        gzip_types application/json;
        location / {
            proxy_pass http://127.0.0.1:$dev_port;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_read_timeout 300s;
        }
    }
}
CONF
"$nginx" -p "$scratch/nginx" -c "$scratch/nginx/nginx.conf" -e "$scratch/nginx/error.log" &
nginx_pid=$!
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
echo "== through nginx with the local authority's bundle"
if ! "$bin/pages_tour" --check --server "https://127.0.0.1:$port" --ca-file "$scratch/certs/ca.pem" \
    --user ДЗО --password DZO1; then
    echo "FAIL: the tour through nginx did not pass" >&2
    cat "$scratch/nginx/error.log" >&2
    status=1
fi

echo "== through nginx trusting only the system's store"
set +e
output=$("$bin/pages_tour" --check --server "https://127.0.0.1:$port" --user ДЗО --password DZO1 2>&1)
code=$?
set -e
echo "$output"
if [[ $code -eq 0 ]] || ! grep -q "FAIL login" <<<"$output" ||
    ! grep -q "неизвестным центром сертификации" <<<"$output"; then
    echo "FAIL: without the bundle the login step must fail with the certificate's reason" >&2
    status=1
fi
exit $status
