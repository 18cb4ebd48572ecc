# cmake -DINPUT=script.js -DOUTPUT=file.cpp -DPLATFORM_DOMAIN=domain -P embed_script.cmake
# Writes the script, with the platform domain in place of its placeholder, as the constant
# vumak::scripts::DESKTOP_BRIDGE_SCRIPT.
if(NOT PLATFORM_DOMAIN MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "platform domain '${PLATFORM_DOMAIN}' is not a host name")
endif()
string(TOLOWER "${PLATFORM_DOMAIN}" domain)
file(READ "${INPUT}" text)
string(FIND "${text}" "@VUMAK_PLATFORM_DOMAIN@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${INPUT} has no @VUMAK_PLATFORM_DOMAIN@ placeholder")
endif()
string(REPLACE "@VUMAK_PLATFORM_DOMAIN@" "${domain}" text "${text}")
string(FIND "${text}" ")vkjs\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter )vkjs\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${INPUT}; do not edit.\n"
  "#include \"vumak/scripts/desktop_bridge.h\"\n\n"
  "namespace vumak::scripts {\n"
  "using namespace std::string_view_literals;\n"
  "extern const std::string_view DESKTOP_BRIDGE_SCRIPT = R\"vkjs(${text})vkjs\"sv;\n"
  "}  // namespace vumak::scripts\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
