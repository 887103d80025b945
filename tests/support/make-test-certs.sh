#!/usr/bin/env bash
# Makes the certificates the TLS tests use, in the folder given:
#   ca.pem                 the tests' own authority (what TALLYVANE_TEST_CA names)
#   server.pem/.key        localhost and 127.0.0.1, signed by ca.pem
#   wrong-name.pem/.key    mail.invalid only, signed by ca.pem
#   unknown-ca.pem/.key    localhost and 127.0.0.1, signed by an authority nobody trusts
set -euo pipefail
dir=${1:?usage: make-test-certs.sh FOLDER}
mkdir -p "$dir"
cd "$dir"

authority() {  # name
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tallyvane test CA $1" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        -keyout "$1.key" -out "$1.pem" 2>/dev/null
}

leaf() {  # name authority subjectAltName
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$1" -keyout "$1.key" -out "$1.csr" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

authority ca
authority other-ca
leaf server ca "DNS:localhost,IP:127.0.0.1"
leaf wrong-name ca "DNS:mail.invalid"
leaf unknown-ca other-ca "DNS:localhost,IP:127.0.0.1"
