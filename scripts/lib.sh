# shellcheck shell=bash disable=SC2034
# Shared by scripts/setup and scripts/test; sourced from the repository root.

# What building tix needs, the benchmarks included (hyperfine runs bench/startup.sh).
k_build_packages=(
  g++ cmake ninja-build pkg-config ccache git ca-certificates
  libboost1.81-dev libboost-url1.81-dev libcurl4-openssl-dev nlohmann-json3-dev
  libyaml-cpp-dev libfmt-dev libicu-dev libsodium-dev libssl-dev libsqlite3-dev
  libhowardhinnant-date-dev libkainjow-mustache-dev
  libbenchmark-dev hyperfine
)
# What the test suites need on top: GoogleTest, node for the MCP client, the shells whose
# completions are tested.
k_test_packages=(libgtest-dev libgmock-dev nodejs npm zsh fish chromium oathtool)

# Installs the Debian packages among "$@" that are missing, with one apt-get run.
install_packages() {
  local missing=() p
  for p in "$@"; do
    # node may come from elsewhere (NodeSource bundles npm): what matters is the command.
    if [[ $p == nodejs ]] && command -v node >/dev/null 2>&1; then
      continue
    fi
    if [[ $p == npm ]] && command -v npm >/dev/null 2>&1; then
      continue
    fi
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Installs the npm modules of the tests when they are missing or older than the lock file.
install_npm_modules() {
  [[ -f tests/package.json ]] || return 0
  if [[ ! -d tests/node_modules ]] || [[ tests/package-lock.json -nt tests/node_modules ]]; then
    (cd tests && npm ci --no-audit --no-fund --loglevel=error)
    touch tests/node_modules
  fi
}

# True when <dir>'s CMake cache holds every -D<name>=<value> given.
cache_holds() {
  local dir=$1 d
  shift
  for d in "$@"; do
    d=${d#-D}
    awk -F= -v name="${d%%=*}" -v value="${d#*=}" '
      { key = $1; sub(/:.*/, "", key) }
      key == name { sub(/^[^=]*=/, ""); found = ($0 == value) }
      END { exit !found }' "$dir/CMakeCache.txt" || return 1
  done
}

# Configures the build tree <dir> with the -D settings given, unless it already has them:
# configuring again would stamp a new build time into tix and relink it for nothing.
configure_tree() {
  local dir=$1
  shift
  if [[ -f $dir/build.ninja ]] && cache_holds "$dir" "$@"; then
    return 0
  fi
  local generator=()
  [[ -f $dir/CMakeCache.txt ]] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@"
}
