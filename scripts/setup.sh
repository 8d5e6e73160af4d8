#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine.
#   setup.sh            everything: the program's build and run needs, and the
#                       tools of the tests (peers, checkers, benchmark peers)
#   setup.sh --program  only what building and running the program needs
# The package lists are scripts/packages/*.txt, one per subsystem (a "#"
# starts a comment; a line "test: NAME" is a package only the tests need).
# Idempotent: packages already present are not asked for. Installing never
# leaves a system service running or enabled that was not before: some test
# peers (an FTP server, a print server) come as Debian services, and the tests
# start their own copies.
# Only apt-get needs root: run as root, it is called directly (a fresh
# machine has no sudo); run as a user, through sudo, and only when something
# is missing, so that nothing the build writes ends up belonging to root.
set -euo pipefail
cd "$(dirname "$0")"

with_tests=1
[ "${1:-}" = "--program" ] && with_tests=0

mapfile -t packages < <(cat packages/*.txt | sed 's/#.*//' | awk -v t="$with_tests" '
  { sub(/^[ \t]+/, "") }
  /^test:/ { if (t) { sub(/^test:[ \t]*/, ""); print } ; next }
  { print }' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: these packages are missing: ${missing[*]}" >&2
    echo "setup.sh: installing them needs root, and sudo is not available;" \
         "run this command as root or install the packages first" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# The services enabled now, to tell afterwards which ones the packages added.
# systemd units (a print server comes as a service, a socket and a path
# unit) by their full names, SysV services by their script names.
enabled_services() {
  { ls /etc/systemd/system/*.wants/ 2>/dev/null | grep -E '\.(service|socket|path|timer)$'
    ls /etc/rc[2-5].d/ 2>/dev/null | grep -E '^S[0-9]' | sed 's/^S[0-9]*//'; } | sort -u
}
before=$(enabled_services)
# policy-rc.d is Debian's way to keep the packages' scripts from starting
# their services while they are installed.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by the Sestava set-up while it installs packages.\nexit 101\n' |
    "${as_root[@]}" tee "$policy" >/dev/null
  "${as_root[@]}" chmod 755 "$policy"
  own_policy=1
fi
trap '[ "$own_policy" = 1 ] && "${as_root[@]}" rm -f "$policy"' EXIT

echo "setup.sh: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Services the packages enabled are disabled again (and stopped, should one
# have started after all).
for s in $(comm -13 <(echo "$before") <(enabled_services)); do
  echo "setup.sh: disabling the service $s that a package enabled"
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    "${as_root[@]}" systemctl disable --now "$s" >/dev/null 2>&1 || true
  fi
  if command -v update-rc.d >/dev/null 2>&1 && [ -e "/etc/init.d/$s" ] && [ "${s%.*}" = "$s" ]; then
    "${as_root[@]}" update-rc.d "$s" disable >/dev/null 2>&1 || true
    "${as_root[@]}" env _SYSTEMCTL_SKIP_REDIRECT=1 "/etc/init.d/$s" stop >/dev/null 2>&1 || true
  fi
  "${as_root[@]}" rm -f /etc/systemd/system/*.wants/"$s"
done
