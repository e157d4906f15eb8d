#!/usr/bin/env bash
# Makes the import-test fixtures with the openssl CLI. The files are kept in
# the repository; run this again only to replace them all.
set -euo pipefail
cd "$(dirname "$0")"

pass=pass:objects-test
days=36500

# RSA key pair and certificate.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key.pem
openssl rsa -in rsa.key.pem -traditional -outform DER -out rsa.key.der
openssl req -new -x509 -key rsa.key.pem -subj "/CN=Objects Test RSA" -days $days -out rsa.cert.pem
openssl x509 -in rsa.cert.pem -outform DER -out rsa.cert.der
openssl pkey -in rsa.key.pem -pubout -out rsa.pub.pem
openssl pkey -pubin -in rsa.pub.pem -outform DER -out rsa.pub.der

# EC P-256 key pair and certificate.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key.pem
openssl ec -in ec.key.pem -outform DER -out ec.key.der
openssl req -new -x509 -key ec.key.pem -subj "/CN=Objects Test EC" -days $days -out ec.cert.pem
openssl x509 -in ec.cert.pem -outform DER -out ec.cert.der
openssl pkey -in ec.key.pem -pubout -out ec.pub.pem
openssl pkey -pubin -in ec.pub.pem -outform DER -out ec.pub.der

# A CA certificate of a key that is not kept.
openssl req -new -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null \
  -subj "/CN=Objects Test CA" -days $days -out ca.cert.pem

# Certificate files: text and another PEM block before the certificate,
# several certificates in one PEM, DER followed by other bytes.
{ echo "Certificate for the import tests"; cat ec.pub.pem rsa.cert.pem; } > text-before.pem
cat ec.cert.pem ca.cert.pem > several.pem
{ cat rsa.cert.der; printf 'trailing bytes\n'; } > trailing.der
printf 'neither a certificate nor a container\n' > garbage.bin

# PKCS#12 containers.
openssl pkcs12 -export -inkey rsa.key.pem -in rsa.cert.pem -passout $pass -out rsa.p12
openssl pkcs12 -export -inkey ec.key.pem -in ec.cert.pem -passout $pass -out ec.p12
openssl pkcs12 -export -legacy -inkey rsa.key.pem -in rsa.cert.pem -passout $pass -out legacy.p12
openssl pkcs12 -export -nocerts -inkey ec.key.pem -passout $pass -out key-only.p12
openssl pkcs12 -export -nokeys -in ca.cert.pem -passout $pass -out cert-only.p12

# A key that is neither RSA nor EC, with its certificate.
openssl genpkey -algorithm ED25519 -out ed25519.key.pem
openssl req -new -x509 -key ed25519.key.pem -subj "/CN=Objects Test Ed25519" -days $days -out ed25519.cert.pem
openssl pkcs12 -export -inkey ed25519.key.pem -in ed25519.cert.pem -passout $pass -out ed25519.p12
rm ed25519.key.pem ed25519.cert.pem

# A P-256 key written with explicit curve parameters instead of the curve's name.
openssl ecparam -name prime256v1 -param_enc explicit -genkey -noout -out explicit-curve.key.pem
openssl pkey -in explicit-curve.key.pem -pubout -outform DER -out explicit-curve.pub.der
openssl pkcs12 -export -nocerts -inkey explicit-curve.key.pem -passout $pass -out explicit-curve.p12
rm explicit-curve.key.pem
