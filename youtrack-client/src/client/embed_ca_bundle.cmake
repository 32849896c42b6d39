# cmake -DINPUT=<pem> -DOUTPUT=<cpp> -P embed_ca_bundle.cmake
# Writes a source file holding the bytes of INPUT, returned by detail::ca_bundle().
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include \"client/ca_bundle.hpp\"

namespace youtrack_client::client::detail {

namespace {
const unsigned char k_bytes[] = {
${_bytes}
};
}  // namespace

std::string_view ca_bundle() {
  return {reinterpret_cast<const char*>(k_bytes), sizeof k_bytes};
}

}  // namespace youtrack_client::client::detail
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
