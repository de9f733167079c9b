# Shared by the scripts: installs the Debian packages the build needs.
# Sourced, not run.
quarn_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "error: these packages are missing and I am not root (no sudo): ${missing[*]}" >&2
      echo "install them with: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq "${missing[@]}"
}

QUARN_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config googletest libgtest-dev
  libsdl1.2-dev libsdl-mixer1.2-dev libminizip-dev zlib1g-dev)
QUARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUARN_JOBS="${QUARN_JOBS:-$(nproc 2>/dev/null || echo 4)}"
