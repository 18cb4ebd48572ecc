# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=symbol -P embed_text.cmake
# Writes the text of INPUT as a constant character array in namespace vumak::shell::generated.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
string(REPEAT "'[^']+'," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n  " chars "${chars}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace vumak::shell::generated {\n"
  "extern const char ${NAME}[];\n"
  "extern const std::size_t ${NAME}_size;\n"
  "const char ${NAME}[] = {\n  ${chars}\n};\n"
  "const std::size_t ${NAME}_size = ${size};\n"
  "}  // namespace vumak::shell::generated\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
