#!/usr/bin/env python3
"""Cryptography directives of a command file, each result cross-checked
with the openssl command line: a session key blob unwrapped with the key
container's private key decrypts the encrypted file, the decrypted file is
the original, the hash and Base64 forms match, a password key is the one
derived from the password's hash, and the detached signature verifies
against the signer's certificate. A selector that finds nothing fails."""
import base64
import hashlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comm_peer_common as c  # noqa: E402

SUBJECT = "Testovaci Podpis"
PASSWORD = "Tajne-heslo-42"


def openssl(*args, data=None):
    return subprocess.run(["openssl"] + list(args), input=data, capture_output=True, timeout=30)


def unwrap(blob, container):
    """The session key of a key blob: the RSA part is kept least significant byte first."""
    assert blob[0] == 1 and blob[1] == 2
    p = openssl("pkeyutl", "-decrypt", "-inkey", container, "-pkeyopt", "rsa_padding_mode:pkcs1",
                data=blob[12:][::-1])
    return p.stdout if p.returncode == 0 else None


def derived_key(password, length):
    """The session key the provider derives from a SHA-1 value that is too short."""
    h = hashlib.sha1(password).digest()
    inner = bytes(b ^ 0x36 for b in h.ljust(64, b"\0"))
    outer = bytes(b ^ 0x5C for b in h.ljust(64, b"\0"))
    return (hashlib.sha1(inner).digest() + hashlib.sha1(outer).digest())[:length]


def test(binary):
    tmp = c.temp_dir("sestava-crypto-")
    try:
        store = os.path.join(tmp, "data", "sestava", "certs", "MY")
        os.makedirs(store)
        key, cert = os.path.join(tmp, "signer.key"), os.path.join(tmp, "signer.crt")
        p = openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-subj", "/CN=" + SUBJECT, "-days", "30")
        assert p.returncode == 0, p.stderr
        with open(os.path.join(store, "signer.pem"), "wb") as f:
            f.write(open(cert, "rb").read() + open(key, "rb").read())
        data = bytes(range(256)) * 40 + b"\r\n\0konec"
        with open(os.path.join(tmp, "data.bin"), "wb") as f:
            f.write(data)
        cmd = f"""\
.crypt_genkey 3des, klic.blb
.crypt_encrypt data.bin, klic.blb, data.enc
.crypt_decrypt data.enc, klic.blb, data.dec
.crypt_hash data.bin, SHA1, data.sha
.crypt_encode data.bin, data.b64
.crypt_signmessage data.bin, "{SUBJECT}", data.p7s
.sign_pdf "{SUBJECT}"
.sign_pdf
;hotovo
"""
        # The key container is the user's data: it lies under the data home.
        code, out = c.run_program(binary, tmp, cmd, {"XDG_DATA_HOME": os.path.join(tmp, "data")})
        container = os.path.join(tmp, "data", "sestava", "keys", "MyKeyContainer.pem")
        ch = c.Checks()

        def read(name):
            path = os.path.join(tmp, name)
            return open(path, "rb").read() if os.path.exists(path) else None

        ch.check("hotovo" in out.splitlines() and code == 0, "the command file runs through")
        session = unwrap(read("klic.blb") or b"\1\2", container)
        ch.check(session is not None and len(session) == 24, "the blob unwraps to a 3DES key")
        if session:
            p = openssl("enc", "-d", "-des-ede3-cbc", "-K", session.hex(), "-iv", "00" * 8, data=read("data.enc"))
            ch.check(p.returncode == 0 and p.stdout == data, "openssl decrypts the encrypted file")
        ch.check(read("data.dec") == data, "decryption gives the original")
        ch.check(read("data.sha") == openssl("dgst", "-sha1", "-binary", data=data).stdout, "the SHA-1 value")
        b64 = read("data.b64") or b""
        ch.check(b64 == b"".join(base64.b64encode(data[i:i + 57]) + b"\r\n" for i in range(0, len(data), 57)),
                 "Base64 in lines of 76 characters")
        sig = os.path.join(tmp, "data.p7s")
        p = openssl("cms", "-verify", "-inform", "DER", "-in", sig, "-content", os.path.join(tmp, "data.bin"),
                    "-binary", "-CAfile", cert, "-purpose", "any", "-out", os.devnull)
        ch.check(os.path.exists(sig) and p.returncode == 0, "the signature verifies: " + p.stderr.decode()[-300:])

        # A password key, then a failing selector: the command file stops there.
        cmd2 = f"""\
.crypt_genpasswdkey "{PASSWORD}", sha1, 3des, heslo.blb
.crypt_encrypt data.bin, heslo.blb, heslo.enc
.crypt_hash data.bin, xyz, nic.bin
;nikdy
"""
        code2, out2 = c.run_program(binary, tmp, cmd2, {"XDG_DATA_HOME": os.path.join(tmp, "data")}, name="second")
        derived = unwrap(read("heslo.blb") or b"\1\2", container)
        ch.check(derived == derived_key(PASSWORD.encode(), 24), "the password key is derived from its SHA-1 value")
        if derived:
            p = openssl("enc", "-d", "-des-ede3-cbc", "-K", derived.hex(), "-iv", "00" * 8, data=read("heslo.enc"))
            ch.check(p.stdout == data, "openssl decrypts with the password key")
        ch.check("CryptCreateHash 2148073480 80090008h" in out2 and "nikdy" not in out2,
                 "an unknown hash name fails at CryptCreateHash")
        ch.check(not os.path.exists(os.path.join(tmp, "nic.bin")), "the failed hash writes nothing")

        code3, out3 = c.run_program(binary, tmp, f".onerr dal\n.crypt_genpasswdkey \"{PASSWORD}\", sha1, spatna, y.blb\n"
                                    ".dal:\n.onerr konec\n.crypt_signmessage data.bin, Nikdo, x.p7s\n"
                                    ".konec:\n;filerr '$filerr'\n.crypt_signmessage data.bin, Nikdo, x.p7s\n"
                                    ";nikdy\n", {"XDG_DATA_HOME": os.path.join(tmp, "data")}, name="third")
        ch.check("filerr 2148081668" in out3.splitlines(), "an .onerr handler gets the code in $filerr")
        ch.check(out3.splitlines()[-1:] == ["Nikdo"] and "nikdy" not in out3,
                 "no certificate: the box shows the selector and the file stops")
        log = ""
        for d, _, names in os.walk(os.path.join(tmp, "log")):
            for n in names:
                log += open(os.path.join(d, n), "rb").read().decode("utf-8", "replace")
        ch.check(PASSWORD not in log and PASSWORD not in out2 + out3, "the password is not logged")
        ch.check(".crypt_genpasswdkey ***, sha1, spatna, y.blb" in log, "the logged line has the password masked")
        if os.environ.get("SHOW"):
            print(out, out2, out3, log)
        return ch.finish(out + out2 + out3)
    finally:
        c.remove_dir(tmp)


if __name__ == "__main__":
    c.main_guard(test)
