# cmake -DFRAME=page_api.js -DMODULES="a.js;b.js" -DOUTPUT=file.js -P page_api_script.cmake
# Writes the page API script: FRAME with the MODULES, in order, in place of its "// @modules"
# line, each line indented as the frame's body.
file(READ "${FRAME}" frame)
set(modules "")
foreach(module ${MODULES})
  file(READ "${module}" text)
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" text "${text}")
  string(APPEND modules "  ${text}\n")
endforeach()
string(FIND "${frame}" "  // @modules\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FRAME} has no \"// @modules\" line")
endif()
string(REPLACE "  // @modules\n" "${modules}" script "${frame}")
file(WRITE "${OUTPUT}.tmp" "${script}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
