#!/usr/bin/env bash
# OpenSC's pkcs11-tool as an outside client of the token-module stand-in:
# lists slots and tokens, logs in, lists and reads objects, changes the User
# PIN, writes and deletes a certificate.
# Usage: pkcs11_tool_check.sh MODULE ZV_SOFTTOKEN_TOOL DEMO_DATA_DIR
set -euo pipefail
module=$1 tool=$2 demo=$3
export ZV_SOFTTOKEN_DIR=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$ZV_SOFTTOKEN_DIR" "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
p11() { pkcs11-tool --module "$module" "$@" 2>&1; }
flash=(--token-label "Flash Key")

"$tool" demo >/dev/null

out=$(p11 -L)
for label in "Flash Key" "NFC Card" "Bluetooth Key" "Touch Key" "Named Key" "<no label>"; do
  grep -q "token label *: $label" <<<"$out" || fail "-L does not list $label"
done
grep -q "user PIN locked" <<<"$out" || fail "-L does not show the blocked User PIN"
grep -q "user PIN to be changed" <<<"$out" || fail "-L does not show the pending PIN change"
out=$(p11 -T)
grep -q "serial num *: 3A5F0001" <<<"$out" || fail "-T does not show the serial number"

out=$(p11 "${flash[@]}" -O)
grep -q "Certificate Object" <<<"$out" || fail "-O without login shows no certificate"
! grep -q "Private Key Object" <<<"$out" || fail "-O without login shows a private key"
out=$(p11 "${flash[@]}" --login --pin 12345678 -O)
grep -q "Private Key Object" <<<"$out" || fail "-O after login shows no private key"
grep -q "never extractable" <<<"$out" || fail "the private key is not marked never extractable"

p11 "${flash[@]}" --read-object --type cert --id 01 -o "$work/read.der" >/dev/null
openssl x509 -in "$demo/rsa2048.cert.pem" -outform der -out "$work/expected.der"
cmp -s "$work/read.der" "$work/expected.der" || fail "--read-object returned another certificate"

out=$(p11 "${flash[@]}" --login --pin 12345678 --change-pin --new-pin 24681357)
grep -q "PIN successfully changed" <<<"$out" || fail "--change-pin failed"
! p11 "${flash[@]}" --login --pin 12345678 -O >/dev/null || fail "the old PIN still works"
p11 "${flash[@]}" --login --pin 24681357 -O >/dev/null || fail "the new PIN does not work"

openssl x509 -in "$demo/ec256.cert.pem" -outform der -out "$work/written.der"
p11 "${flash[@]}" --login --pin 24681357 --write-object "$work/written.der" --type cert --id 99 --label Written >/dev/null \
  || fail "--write-object failed"
out=$(p11 "${flash[@]}" -O)
grep -q "label: *Written" <<<"$out" || fail "the written certificate is not listed"
p11 "${flash[@]}" --read-object --type cert --id 99 -o "$work/back.der" >/dev/null
cmp -s "$work/back.der" "$work/written.der" || fail "the written certificate reads back differently"
p11 "${flash[@]}" --login --pin 24681357 --delete-object --type cert --id 99 >/dev/null || fail "--delete-object failed"
out=$(p11 "${flash[@]}" -O)
! grep -q "label: *Written" <<<"$out" || fail "the deleted certificate is still listed"
echo "pkcs11-tool check passed"
