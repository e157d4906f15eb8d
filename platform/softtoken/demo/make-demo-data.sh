#!/usr/bin/env bash
# Makes the demo certificates and keys that `zv-softtoken demo` puts on the
# demo tokens. Its output is committed; run it again only to renew them.
#   ca.cert.pem                         demo CA (a certificate alone on a token)
#   rsa2048.key.pem, rsa2048.cert.pem   RSA-2048 key pair with its certificate
#   ec256.key.pem, ec256.cert.pem       EC P-256 key pair with its certificate
#   keypair-only.key.pem                EC P-256 key pair without a certificate
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
days=7300

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/ca.key.pem" \
  -subj "/O=Zorvana Demo/CN=Zorvana Demo CA" -days "$days" -sha256 \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.cert.pem

leaf() {  # name, key options, subject
  openssl req -new -newkey "$2" ${3:+-pkeyopt "$3"} -nodes -keyout "$1.key.pem" -subj "$4" -out "$work/$1.csr"
  openssl x509 -req -in "$work/$1.csr" -CA ca.cert.pem -CAkey "$work/ca.key.pem" -set_serial "0x$(openssl rand -hex 8)" \
    -days "$days" -sha256 -extfile <(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=clientAuth,emailProtection\n') \
    -out "$1.cert.pem"
}
leaf rsa2048 rsa:2048 "" "/O=Zorvana Demo/CN=Demo User RSA/emailAddress=rsa.user@example.org"
leaf ec256 ec ec_paramgen_curve:P-256 "/O=Zorvana Demo/CN=Demo User EC/emailAddress=ec.user@example.org"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out keypair-only.key.pem
chmod 644 ./*.pem
