# Instrumented builds, each in a build folder of its own:
#   VUMAK_SANITIZE  every target with AddressSanitizer and UndefinedBehaviorSanitizer
#                   (./dev sanitize builds and runs the unit and integration suites so)
#   VUMAK_FUZZ      clang with libFuzzer, ASan and UBSan; the fuzz targets beside the libraries
#                   they fuzz (./dev fuzz)
option(VUMAK_SANITIZE "Build every target with ASan and UBSan" OFF)
option(VUMAK_FUZZ "Build the libFuzzer targets (clang)" OFF)

# No vptr check: WebKit's libraries, built without RTTI, call the program's instrumented copies
# of libstdc++'s templates (shared_ptr's release), whose check then fails on WebKit's objects.
set(vumak_sanitizers -fsanitize=address,undefined -fno-sanitize=vptr
                     -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

if(VUMAK_SANITIZE)
  add_compile_options(${vumak_sanitizers})
  # g++'s null checks make a function's address no constant, so checks of tables of handlers
  # that run at compile time give way to their run-time tests in this build.
  add_compile_definitions(VUMAK_SANITIZED)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VUMAK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VUMAK_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # Every library is built with coverage for the fuzzer; only the targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link ${vumak_sanitizers})
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # libstdc++ 12 offers std::expected only to a compiler whose __cpp_concepts says 202002;
  # clang 16 implements what that guards (conditionally trivial special members) yet still
  # reports 201907.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-std=c++2b")
  check_cxx_source_compiles("#include <expected>
    int main() { std::expected<int, int> e = 1; return *e - 1; }" VUMAK_HAS_STD_EXPECTED)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT VUMAK_HAS_STD_EXPECTED)
    add_compile_options(-Wno-builtin-macro-redefined -U__cpp_concepts -D__cpp_concepts=202002L)
  endif()
endif()

# The fuzz targets of the calling folder: every fuzz/<name>_fuzz.cpp becomes the executable
# fuzz/<name> in the build folder; its seeds sit in fuzz/corpus/<name>/.
function(vumak_fuzz_targets)
  if(NOT VUMAK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp")
  foreach(source ${sources})
    get_filename_component(stem "${source}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name "${stem}")
    add_executable(fuzz_${name} "${source}")
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/fuzz/include")
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES OUTPUT_NAME ${name}
                          RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(fuzz fuzz_${name})
  endforeach()
endfunction()
