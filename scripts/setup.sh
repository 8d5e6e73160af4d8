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
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
