#!/usr/bin/env bash
# Makes the certificates of the object JSON tests with the openssl CLI. Each
# case is NAME.pem beside NAME.json, its expected document with the computer's
# zone set to UTC. Keys are throw-away and not kept. Run from anywhere; it
# rewrites the .pem files only, with new keys and dates, so every .json must
# then be written anew and checked against `openssl x509 -text` by hand.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fixed, minimal configuration: the system's own must not add extensions.
cat > "$work/base.cnf" <<'CNF'
oid_section = new_oids
[new_oids]
INNLE = 1.2.643.100.4
[req]
distinguished_name = dn
prompt = no
utf8 = yes
string_mask = utf8only
[dn]
CN = unused
CNF
export OPENSSL_CONF="$work/base.cnf"

key() { openssl genpkey "$@" -out "$work/key.pem" 2>/dev/null; }
# self_signed NAME SUBJECT [req options...]: a self-signed certificate from
# the key made last, extensions from $work/NAME.ext when present.
self_signed() {
  local name=$1 subject=$2; shift 2
  local ext=()
  [ -f "$work/$name.ext" ] && ext=(-extfile "$work/$name.ext" -extensions ext)
  openssl req -new -key "$work/key.pem" -subj "$subject" -out "$work/$name.csr" "$@"
  openssl x509 -req -in "$work/$name.csr" -signkey "$work/key.pem" -days 3650 \
    -set_serial "${SERIAL:-0x1001}" "${ext[@]}" -out "$name.pem" 2>/dev/null
}

# RSA-2048 issued by a CA, with the common extensions in every form the CLI makes.
key -algorithm RSA -pkeyopt rsa_keygen_bits:2048
mv "$work/key.pem" "$work/ca.key"
openssl req -new -x509 -key "$work/ca.key" -subj "/C=RU/O=Parser Test/CN=Parser Test CA" -days 7300 \
  -set_serial 0x7f -addext "subjectKeyIdentifier = hash" -addext "basicConstraints = critical, CA:TRUE" -out "$work/ca.pem"
key -algorithm RSA -pkeyopt rsa_keygen_bits:2048
cat > "$work/rsa-extensions.ext" <<'EXT'
[ext]
basicConstraints = critical, CA:TRUE, pathlen:3
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment, keyAgreement, keyCertSign, cRLSign, decipherOnly
extendedKeyUsage = serverAuth, clientAuth, emailProtection, 1.2.643.2.2.34.6
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always, issuer:always
subjectAltName = @san
issuerAltName = email:ca@example.org, URI:https://ca.example.org/
crlDistributionPoints = crl_full, crl_point
authorityInfoAccess = OCSP;URI:http://ocsp.example.org/, caIssuers;URI:http://ca.example.org/ca.cer
certificatePolicies = 1.2.643.100.113.1, 1.2.643.100.113.2, @policy_any
nameConstraints = permitted;DNS:example.org
1.2.3.4 = DER:0500
[san]
email.1 = user@example.org
DNS.1 = www.example.org
DNS.2 = *.example.org
IP.1 = 10.0.0.1
IP.2 = 2001:db8::1
URI.1 = https://example.org/path?q=1
RID.1 = 1.2.3.4.5
dirName.1 = san_dir
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:upn@example.org
[san_dir]
C = RU
O = Directory Org
CN = Directory Name
[crl_full]
fullname = URI:http://crl.example.org/ca.crl
[crl_point]
relativename = crl_rdn
reasons = keyCompromise, CACompromise, superseded
CRLissuer = URI:http://crl-issuer.example.org/
[crl_rdn]
CN = CRL Partition 7
[policy_any]
policyIdentifier = 2.5.29.32.0
CPS.1 = https://example.org/cps
EXT
openssl req -new -key "$work/key.pem" -subj "/C=RU/ST=Moscow/L=Moscow/O=Parser Test/OU=Backend/CN=RSA With Extensions/emailAddress=rsa@example.org" -out "$work/rsa.csr"
openssl x509 -req -in "$work/rsa.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial 0x8f0a1b2c3d4e5f60 -days 3650 \
  -extfile "$work/rsa-extensions.ext" -extensions ext -out rsa-extensions.pem

# National name attributes and extensions; values the CLI has no syntax for
# are given as DER.
key -algorithm EC -pkeyopt ec_paramgen_curve:P-256
cat > "$work/national.ext" <<'EXT'
[ext]
keyUsage = digitalSignature, keyCertSign, cRLSign
certificatePolicies = 1.2.643.100.113.4, 1.2.643.100.113.5, 1.2.643.100.113.6, 1.2.643.100.113.3
# subjectSignTool: UTF8String
1.2.643.100.111 = DER:0C095369676E20546F6F6C
# issuerSignTool: four UTF8Strings
1.2.643.100.112 = DER:30200C06546F6F6C20310C06546F6F6C20320C064365727420330C06436572742034
# identificationKind: INTEGER 2
1.2.643.100.114 = DER:020102
# privateKeyUsagePeriod: [0] 20240305140709Z, [1] 20250305140709Z
2.5.29.16 = DER:3022800F32303234303330353134303730395A810F32303235303330353134303730395A
# subjectAltName: x400Address (empty ORAddress) and ediPartyName (assigner "AB", party "CD")
subjectAltName = DER:3012A3023000A50CA0040C024142A1040C024344
EXT
self_signed national "/C=RU/ST=77/L=Moscow/street=Tverskaya 1/O=Org/OU=Unit/title=Director/SN=Ivanov/GN=Ivan/CN=Ivanov Ivan/emailAddress=ivan@example.org/OGRN=1027700132195/SNILS=12345678901/INN=007700000000/INNLE=7700000000/OGRNIP=304500116000157/serialNumber=42"

key -algorithm EC -pkeyopt ec_paramgen_curve:P-256
self_signed ec-p256 "/CN=EC P-256"
key -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1
self_signed secp256k1 "/CN=secp256k1"
key -algorithm ED25519
self_signed ed25519 "/CN=Ed25519"
key -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048
self_signed rsa-pss "/CN=RSA-PSS"
key -algorithm EC -pkeyopt ec_paramgen_curve:P-256
self_signed no-extensions "/CN=No Extensions"
self_signed duplicate-names "/CN=Duplicates/OU=First/O=Org/OU=Second"

# Times before 1970: notBefore 1930 (GeneralizedTime), notAfter 1969 (UTCTime).
mkdir -p "$work/ca"
touch "$work/ca/index"
echo 0196 > "$work/ca/serial"
cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = old
[old]
database = $work/ca/index
new_certs_dir = $work/ca
serial = $work/ca/serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
CNF
openssl req -new -key "$work/key.pem" -subj "/CN=Before 1970" -out "$work/old.csr"
openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile "$work/key.pem" -in "$work/old.csr" -notext \
  -startdate 19300101000000Z -enddate 19691231235959Z -out pre-1970.pem 2>/dev/null

# Names holding bytes that are not UTF-8. OpenSSL refuses a UTF8String of
# invalid bytes in the issuer or subject, but keeps a value of a type it
# cannot convert: the common name becomes a cp1251 text under universal tag 13
# (patched into the DER, then signed again). The relative name of a CRL
# distribution point and the subject sign tool take invalid UTF8Strings as
# they are.
key -algorithm EC -pkeyopt ec_paramgen_curve:P-256
cat > "$work/non-utf8.ext" <<'EXT'
[ext]
crlDistributionPoints = crl_point
1.2.643.100.111 = DER:0C04C0E1E2E3
[crl_point]
relativename = crl_rdn
[crl_rdn]
CN = PLACEHOLDER
EXT
self_signed non-utf8 $'/O=Caf\xC3\xA9 Org/CN=Bad Caf\xC3\xA9'
openssl x509 -in non-utf8.pem -outform DER -out "$work/non-utf8.der"
# "Bad Café" as UTF8String -> "Bad " + cp1251 "Кафе" + "!" under tag 13; the
# relative name's placeholder -> cp1251 "Кафедра № 7", as long.
perl -0777 -pi -e 's/\x0c\x09Bad Caf\xC3\xA9/\x0d\x09Bad \xCA\xE0\xF4\xE5!/g; s/PLACEHOLDER/\xCA\xE0\xF4\xE5\xE4\xF0\xE0 \xB9 7/' "$work/non-utf8.der"
openssl x509 -inform DER -in "$work/non-utf8.der" -signkey "$work/key.pem" -days 3650 -out non-utf8.pem 2>/dev/null
