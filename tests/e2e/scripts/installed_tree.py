"""`cmake --install` gives a program that works on its own: the binary finds
its error texts, fonts and demo under PREFIX/share/sestava, and the manual
page is there.

Run as: python3 installed_tree.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    binary = os.path.abspath(sys.argv[1])
    build = os.path.dirname(binary)
    cmake = shutil.which("cmake")
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-install-") as prefix:
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, timeout=120,
                       stdout=subprocess.DEVNULL)
        for f in ("bin/sestava", "share/sestava/chb.", "share/sestava/fonts/vga16.fnt",
                  "share/sestava/demo/demo.cmd", "share/man/man1/sestava.1"):
            if not os.path.exists(os.path.join(prefix, f)):
                failures.append(f"{f} was not installed")
        work = os.path.join(prefix, "run")
        shutil.copytree(os.path.join(prefix, "share/sestava/demo"), work)
        with open(os.path.join(work, "chyba.cmd"), "w", encoding="utf-8") as f:
            f.write(";před\n.neznamy\n")
        env = dict(os.environ, HOME=prefix, XDG_STATE_HOME=os.path.join(prefix, "state"))
        env.pop("SESTAVA_SYSTEM_PATH", None)
        installed = os.path.join(prefix, "bin/sestava")
        demo = subprocess.run([installed, "--headless", "--png", os.path.join(prefix, "demo.png"), "demo"], cwd=work,
                              env=env, capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        out = demo.stdout.decode("utf-8", "replace")
        if demo.returncode != 0 or "Sklad má 5 druhů zboží." not in out:
            failures.append(f"the installed demo: exit {demo.returncode}\n{out}\n{demo.stderr.decode()}")
        if not os.path.exists(os.path.join(prefix, "demo.png")) or os.path.getsize(os.path.join(prefix, "demo.png")) < 4000:
            failures.append("the installed program drew no screen picture (fonts not found?)")
        err = subprocess.run([installed, "--headless", "chyba"], cwd=work, env=env, capture_output=True, timeout=60,
                             stdin=subprocess.DEVNULL)
        if "Neznámý příkaz: .neznamy" not in err.stdout.decode("utf-8", "replace"):
            failures.append("the installed program lost its error texts: " + err.stdout.decode("utf-8", "replace"))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
