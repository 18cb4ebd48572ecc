# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=symbol -P embed_bytes.cmake
# Writes the bytes of INPUT as a C++ constant array in namespace vumak::context::generated.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace vumak::context::generated {\n"
  "extern const std::uint8_t ${NAME}[];\n"
  "extern const std::size_t ${NAME}_size;\n"
  "const std::uint8_t ${NAME}[] = {\n  ${bytes}\n};\n"
  "const std::size_t ${NAME}_size = ${size};\n"
  "}  // namespace vumak::context::generated\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
