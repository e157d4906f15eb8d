#!/usr/bin/env python3
"""Makes the seed corpus of every fuzz target from the test fixtures.

Run from anywhere with the openssl CLI on the path and, for the token files,
a built zv-softtoken tool: make-corpus.py [BUILD_FOLDER] (default
build/plain). Rewrites the folders beside this script; the seeds are kept
small so the test suite's replay of them stays quick. Inputs that found a
fault are kept beside the seeds as regression-*.
"""
import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PARSER_DATA = ROOT / "tests/backend/parser/data"
OBJECT_DATA = ROOT / "tests/backend/objects/data"
CSP_DATA = ROOT / "platform/capi/fixtures"
ENGINE_DATA = ROOT / "tests/engine/engine_core/data"
P12_PASSWORD = b"objects-test"


def der_of(pem: Path, kind: str = "x509") -> bytes:
    if kind == "x509":
        args = ["openssl", "x509", "-in", str(pem), "-outform", "DER"]
    else:
        args = ["openssl", "asn1parse", "-in", str(pem), "-out", "/dev/stdout", "-noout"]
    return subprocess.run(args, check=True, capture_output=True).stdout


def tlv(tag: int, content: bytes) -> bytes:
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + length + content


def read_tlv(data: bytes, at: int = 0):
    """(tag, content, end) of the TLV at `at`."""
    tag = data[at]
    first = data[at + 1]
    at += 2
    if first < 0x80:
        length = first
    else:
        count = first & 0x7F
        length = int.from_bytes(data[at:at + count], "big")
        at += count
    return tag, data[at:at + length], at + length


def children(content: bytes):
    at = 0
    while at < len(content):
        tag, value, end = read_tlv(content, at)
        yield tag, value, content[at:end]
        at = end


def write(target: str, name: str, data: bytes) -> None:
    folder = HERE / target
    folder.mkdir(exist_ok=True)
    (folder / name).write_bytes(data)


def certificates() -> dict:
    found = {}
    for pem in sorted(PARSER_DATA.glob("*.pem")):
        found[pem.stem] = der_of(pem)
    for pem in sorted(ENGINE_DATA.glob("*.crt.pem")):
        found["engine-" + pem.name.split(".")[0]] = der_of(pem)
    for der in sorted(CSP_DATA.glob("*.cert.der")):
        found["csp-" + der.name.split(".")[0]] = der.read_bytes()
    return found


def gost_public_keys() -> dict:
    return {der.name.split(".pub")[0]: der.read_bytes() for der in sorted(CSP_DATA.glob("*.pub.der"))}


def object_json(certs: dict, keys: dict) -> None:
    for name, der in certs.items():
        write("object_json", name + ".cert.der", der)
    for name, der in keys.items():
        write("object_json", name + ".pub.der", der)
    for name in ("ec.pub.der", "rsa.pub.der", "explicit-curve.pub.der", "trailing.der"):
        write("object_json", name, (OBJECT_DATA / name).read_bytes())


def import_file() -> None:
    no_password = b"\x00"
    for name in ("rsa.cert.pem", "ec.cert.der", "several.pem", "text-before.pem", "trailing.der", "garbage.bin"):
        write("import_file", name, no_password + (OBJECT_DATA / name).read_bytes())
    password = bytes([len(P12_PASSWORD)]) + P12_PASSWORD
    for p12 in sorted(OBJECT_DATA.glob("*.p12")):
        write("import_file", p12.name, password + p12.read_bytes())
    write("import_file", "ec-wrong-password.p12", b"\x03abc" + (OBJECT_DATA / "ec.p12").read_bytes())
    # Without MAC and encryption, with no password: changed bytes still reach
    # the bags instead of failing the MAC.
    plain = ["-nomac", "-keypbe", "NONE", "-certpbe", "NONE", "-passout", "pass:"]
    for name, args in (("ec-plain.p12", ["-inkey", "ec.key.pem", "-in", "ec.cert.pem"]),
                       ("rsa-key-plain.p12", ["-inkey", "rsa.key.pem", "-nocerts"]),
                       ("rsa-cert-plain.p12", ["-in", "rsa.cert.pem", "-nokeys"])):
        made = subprocess.run(["openssl", "pkcs12", "-export", *plain, *args], cwd=OBJECT_DATA, check=True,
                              capture_output=True).stdout
        write("import_file", name, no_password + made)


ALG_IDS = {"gost2001": 0x2E23, "gost2012-256": 0x2E49, "gost2012-256-bare": 0x2E49, "gost2012-512": 0x2E3D}


def csp_blob(spki: bytes, alg_id: int) -> bytes:
    """The CSP's PUBLICKEYBLOB of a GOST key, laid out as the CSP stand-in does."""
    _, body, _ = read_tlv(spki)
    (_, algorithm, _), (_, bits, _) = list(children(body))
    parameters = [raw for tag, _, raw in children(algorithm) if tag == 0x30][0]
    _, key, _ = read_tlv(bits[1:])  # the BIT STRING holds an OCTET STRING
    header = bytes([6, 0x20, 0, 0]) + struct.pack("<III", alg_id, 0x3147414D, len(key) * 4)
    return header + parameters + key


def cryptopro(keys: dict) -> None:
    for name, spki in keys.items():
        write("cryptopro_blob", name + ".blob", csp_blob(spki, ALG_IDS[name]))
    write("cryptopro_blob", "gost2001-dh.blob", csp_blob(keys["gost2001"], 0x2E1E))
    serial = struct.pack(">Q", 0x3B1E0A6C)
    names = [b"SCARD\\zorvana_3b1e0a6c\\0A00\\cert", b"SCARD\\zorvana_3b1e0a6c0\\longer serial",
             b"REGISTRY\\\\3b1e0a6c", b"SCARD\\other_0000003b1e0a6c\\fkc", b"HDIMAGE\\\\3B1E0A6C.000\\1234"]
    write("cryptopro_container_names", "token-names", serial + b"\x00".join(names))
    write("cryptopro_container_names", "serial-zero", bytes(8) + b"0\x00x0x\x00\x00")


def card_answers(settings: int, answers) -> bytes:
    return bytes([settings]) + b"".join(bytes([len(a)]) + a for a in answers)


def fcp(file_id: int, directory: bool = False, long_form: bool = False) -> bytes:
    content = tlv(0x82, bytes([0x38 if directory else 0x01])) + tlv(0x83, struct.pack(">H", file_id))
    if long_form:
        return bytes([0x62, 0x81, len(content)]) + content
    return tlv(0x62, content)


def card_fcp() -> None:
    ok = b"\x90\x00"
    not_found = b"\x6A\x82"
    write("card_fcp", "rule1-match", card_answers(0, [ok, fcp(0xFD01) + ok]))
    write("card_fcp", "rule2-match", card_answers(0, [not_found, ok, fcp(0x1001) + ok, fcp(0x2000) + ok]))
    write("card_fcp", "no-match", card_answers(0, [ok, fcp(0x6002) + ok, not_found, ok, fcp(0x1001) + ok]))
    write("card_fcp", "subdirectory", card_answers(0, [ok, fcp(0x6100, directory=True) + ok, ok,
                                                          fcp(0x6002, long_form=True) + ok]))
    # 61xx: the data come with GET RESPONSE; 6Cxx: the command goes again with the Le asked for.
    write("card_fcp", "get-response", card_answers(0, [ok, b"\x61\x09", fcp(0xFD02) + ok]))
    write("card_fcp", "wrong-le-t0", card_answers(1, [ok, b"\x6C\x09", fcp(0xFD03) + ok]))
    write("card_fcp", "no-transaction", card_answers(2, [ok, fcp(0xFD04) + b"\x61\x02", b"\xAA\xBB" + ok]))


def engine(certs: dict, keys: dict) -> None:
    signature = bytes(range(64))
    for name, spki in keys.items():
        write("engine_gost_pubkey", name + ".pub.der", spki + signature)
    for name, cert in certs.items():
        if name.startswith(("engine-", "csp-")):
            _, body, _ = read_tlv(cert)
            tbs = list(children(body))[0][1]
            spki = [raw for tag, _, raw in children(tbs) if tag == 0x30][-1]
            write("engine_gost_pubkey", name + ".pub.der", spki)

    key_types = {"gost2001": 0, "gost2012-256": 1, "gost2012-512": 2}
    for name, spki in keys.items():
        _, body, _ = read_tlv(spki)
        _, algorithm, _ = list(children(body))[0]
        parameters = [value for tag, value, _ in children(algorithm) if tag == 0x30][0]
        kind = key_types.get(name, 1)
        write("engine_gost_params", name + ".params", bytes([kind]) + parameters)
        write("engine_gost_params", name + ".as-rsa.params", bytes([3]) + parameters)
    write("engine_gost_params", "paramset-2001-a", bytes([4]) + bytes.fromhex("06072a850302022301"))
    write("engine_gost_params", "paramset-2001-xchb", bytes([4]) + bytes.fromhex("06072a850302022401"))

    for pem in sorted(ENGINE_DATA.glob("*.key.pem")):
        der = der_of(pem, "key")
        stem = pem.name.split(".")[0]
        write("engine_gost_privkey", stem + ".p8", der)
        # The other forms of the private key field: raw, masked, INTEGER, masked structure.
        _, body, _ = read_tlv(der)
        version, algorithm, field = [raw for _, _, raw in children(body)]
        _, field_value, _ = read_tlv(field)
        _, secret, _ = read_tlv(field_value)  # OCTET STRING, little-endian

        def p8(private_field: bytes) -> bytes:
            return tlv(0x30, version + algorithm + tlv(0x04, private_field))

        write("engine_gost_privkey", stem + "-raw.p8", p8(secret))
        write("engine_gost_privkey", stem + "-masked.p8", p8(secret + b"\x01" + bytes(len(secret) - 1)))
        big_endian = secret[::-1].lstrip(b"\x00")
        if big_endian[0] & 0x80:
            big_endian = b"\x00" + big_endian
        write("engine_gost_privkey", stem + "-integer.p8", p8(tlv(0x02, big_endian)))
        masked = tlv(0x30, tlv(0x04, secret + b"\x02" + bytes(len(secret) - 1)) + tlv(0x04, b""))
        write("engine_gost_privkey", stem + "-masked-structure.p8", p8(masked))


def engine_p11_uri() -> None:
    uris = [b"pkcs11:", b"pkcs11:token=Flash%20Key;object=k%41y?pin-value=1%2f3&pin-source=file:/p",
            b"pkcs11:manufacturer=Zorvana;serial=0A0B0C0D;model=VPX%203.0;id=%01%02",
            b"pkcs11:token=User%20token?pin-value=12345678", b"pkcs11:token=a%2", b"pkcs11:token=%%%"]
    for index, uri in enumerate(uris):
        write("engine_p11_uri", "uri-%d" % index, bytes([index]) + uri)


def softtoken(build: Path) -> None:
    tool = build / "bin/zv-softtoken"
    if not tool.exists():
        print("no %s: token files left as they are" % tool, file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, ZV_SOFTTOKEN_DIR=folder, LD_LIBRARY_PATH=str(build / "lib"))
        subprocess.run([str(tool), "demo"], check=True, env=env, capture_output=True)
        files = sorted(Path(folder).glob("*.json"), key=lambda f: f.stat().st_size)
        for token in files[:4]:
            write("softtoken_token_file", token.name, token.read_bytes())
    write("softtoken_token_file", "hand-made.json",
          b'{"label":"hand made","serial":"1","userPin":{"current":{"pin":"1234"}},'
          b'"adminPin":{"current":{"salt":"00","hash":"00"}},"objects":[{"attributes":'
          b'{"CKA_CLASS":"CKO_DATA","CKA_LABEL":"hex:41","0x80001234":"hex:00"}}]}')


def main() -> None:
    build = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build/plain"
    # Inputs that once found a fault ("regression-*") are kept.
    for seed in HERE.glob("*/*"):
        if not seed.name.startswith("regression-"):
            seed.unlink()
    certs = certificates()
    keys = gost_public_keys()
    object_json(certs, keys)
    import_file()
    cryptopro(keys)
    card_fcp()
    engine(certs, keys)
    engine_p11_uri()
    softtoken(build.resolve())


if __name__ == "__main__":
    main()
