#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/*.txt (what the
# build, the tests and the demo need), or in the list files given as
# arguments, that are not installed yet. Needs root (or sudo) only when
# something is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < <(if (($# > 0)); then cat "$@"; else cat "$here"/packages/*.txt; fi)

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get; while another package manager holds its lock, waits (up to
# ten minutes) instead of failing.
apt_get() {
  local errors waited=0
  errors="$(mktemp)"
  until $sudo apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$errors"; do
    if grep -q "Could not get lock" "$errors" && ((waited < 600)); then
      echo "waiting for another package manager to finish"
      sleep 10
      waited=$((waited + 10))
    else
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
  done
  rm -f "$errors"
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
