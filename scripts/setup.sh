#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine.
# The package lists are scripts/packages/*.txt, one per subsystem (a "#"
# starts a comment). Idempotent: packages already present are not asked for.
# Only apt-get needs root: run as root, it is called directly (a fresh
# machine has no sudo); run as a user, through sudo, and only when something
# is missing, so that nothing the build writes ends up belonging to root.
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t packages < <(cat packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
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
  echo "setup.sh: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # Packages that bring a service (the print server) must not start it or
  # leave it enabled: a policy that refuses starts while installing, then
  # every unit the install enabled is disabled again.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  wants_before=$(ls /etc/systemd/system/*.wants 2>/dev/null | sort -u || true)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  [ "$own_policy" = 1 ] && "${as_root[@]}" rm -f "$policy"
  wants_after=$(ls /etc/systemd/system/*.wants 2>/dev/null | sort -u || true)
  for unit in $(comm -13 <(echo "$wants_before") <(echo "$wants_after") | grep -E '\.(service|socket|path|timer)$' || true); do
    "${as_root[@]}" systemctl disable --now "$unit" >/dev/null 2>&1 ||
      "${as_root[@]}" systemctl disable "$unit" >/dev/null 2>&1 || true
  done
fi
