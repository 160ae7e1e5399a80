#!/usr/bin/env bash
# Makes the certificates of TLS tests in a scratch folder: a local certificate
# authority and server certificates it signed. Run at test time; keys are never kept
# in the repository.
#
#   scripts/make-test-certs.sh FOLDER
#
# FOLDER gets (PEM files; each certificate beside its .key):
#   ca.pem           the local certificate authority (the file a client trusts)
#   server.pem       for 127.0.0.1 and localhost, valid for 2 days
#   server.pin       the pin of server.pem's public key: "sha256//<base64>"
#   expired.pem      for 127.0.0.1 and localhost, expired in 2020
#   wronghost.pem    for the name other.invalid only
#   unknown.pem      for 127.0.0.1 and localhost, signed by another authority
#   other.pin        the pin of unknown.pem's key (a pin that server.pem fails)
set -euo pipefail

dir=${1:?usage: make-test-certs.sh FOLDER}
mkdir -p "$dir"
cd "$dir"

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

# A certificate authority: NAME.pem and NAME.key, and the files `openssl ca` keeps.
make_ca() {
    local name=$1
    newkey "$name.key"
    openssl req -x509 -new -key "$name.key" -out "$name.pem" -days 3 -subj "/CN=Trimelon test CA $name" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    mkdir -p "$name.db"
    : >"$name.db/index.txt"
    cat >"$name.cnf" <<CNF
[ca]
default_ca = local
[local]
dir = $name.db
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
certificate = $name.pem
private_key = $name.key
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
[leaf]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
CNF
    openssl rand -hex 8 >"$name.db/serial"
}

# A server certificate NAME.pem signed by CA for the names of SAN, from START to END
# (openssl's YYYYMMDDHHMMSSZ).
make_leaf() {
    local ca=$1 name=$2 san=$3 start=$4 end=$5
    newkey "$name.key"
    openssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=${name}" -addext "subjectAltName=$san" 2>/dev/null
    openssl ca -batch -config "$ca.cnf" -extensions leaf -in "$name.csr" -out "$name.pem" -notext \
        -startdate "$start" -enddate "$end" 2>/dev/null
    rm -f "$name.csr"
}

pin_of() {
    echo "sha256//$(openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der |
        openssl dgst -sha256 -binary | openssl base64 -A)"
}

stamp() { date -u -d "$1" +%Y%m%d%H%M%SZ; }

make_ca ca
make_ca other
local_names="IP:127.0.0.1,DNS:localhost"
make_leaf ca server "$local_names" "$(stamp '-1 hour')" "$(stamp '+2 days')"
make_leaf ca expired "$local_names" 20200101000000Z 20200102000000Z
make_leaf ca wronghost "DNS:other.invalid" "$(stamp '-1 hour')" "$(stamp '+2 days')"
make_leaf other unknown "$local_names" "$(stamp '-1 hour')" "$(stamp '+2 days')"
pin_of server.pem >server.pin
pin_of unknown.pem >other.pin
