"""The bundled demo application (demo/demo.cmd, UTF-8 as a Linux editor
writes it) runs as a new user runs it: in a copy of its folder, headless,
once answered by keys and once with nobody typing.

Run as: python3 demo_application.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "..", "demo")


def run(binary, keys):
    with tempfile.TemporaryDirectory(prefix="sestava-demo-") as tmp:
        work = os.path.join(tmp, "demo")
        shutil.copytree(DEMO, work)
        cmd = [binary, "--headless", "--log-dir", os.path.join(tmp, "log")]
        if keys is not None:
            with open(os.path.join(tmp, "keys"), "w", encoding="utf-8") as f:
                f.write(keys)
            cmd += ["--keys", os.path.join(tmp, "keys")]
        p = subprocess.run(cmd + ["demo"], cwd=work, capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    for keys, found in (("Šroubovák\na\n", "Nalezeno: Šroubovák za 129.00 Kč"), (None, "Nalezeno: Mýdlo za 24.50 Kč")):
        code, out, err = run(binary, keys)
        want = ["Sestava - ukázková aplikace", "Sklad má 5 druhů zboží.", found,
                "Dražší než 100 Kč (2 druhy), od nejdražšího:", "  Žehlička 899.00", "  Šroubovák 129.00",
                "Měsíc 3: úrok 378.39, zbývá 86192.61"]
        missing = [w for w in want if w not in out.split("\n")]
        if code != 0 or missing or err:
            failures.append(f"keys {keys!r}: exit {code}, missing {missing}\n{out}\nstderr: {err}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
