# Grammar data of the syntax highlighter (app/ui/syntax): highlight.js's
# grammars, compiled by highlight.js itself and exported as data, embedded in
# App as the resource :/syntax/hljs_grammars.jsonl. Included from
# app/CMakeLists.txt after the App target exists.
#
# The npm packages go into the build directory (never into the sources) and
# are installed once; later builds, also without network, reuse them.

set(KIVO_HLJS_VERSION 11.11.1)
set(KIVO_HLJS_VUE_VERSION 1.0.0)

find_program(KIVO_NODE node)
find_program(KIVO_NPM npm)
if(NOT KIVO_NODE OR NOT KIVO_NPM)
  message(FATAL_ERROR "node and npm are needed to build the syntax highlighter's grammars")
endif()

set(_kivo_hljs_dir ${CMAKE_BINARY_DIR}/hljs)
set(_kivo_hljs_stamp ${_kivo_hljs_dir}/installed-${KIVO_HLJS_VERSION}-${KIVO_HLJS_VUE_VERSION}.stamp)
add_custom_command(
  OUTPUT ${_kivo_hljs_stamp}
  COMMAND ${KIVO_NPM} install --no-audit --no-fund --ignore-scripts --prefer-offline
          --prefix ${_kivo_hljs_dir}
          highlight.js@${KIVO_HLJS_VERSION} highlightjs-vue@${KIVO_HLJS_VUE_VERSION}
  COMMAND ${CMAKE_COMMAND} -E touch ${_kivo_hljs_stamp}
  COMMENT "Installing highlight.js ${KIVO_HLJS_VERSION} (npm, into the build directory)"
  VERBATIM)

set(_kivo_grammar_data ${CMAKE_CURRENT_BINARY_DIR}/syntax/hljs_grammars.jsonl)
add_custom_command(
  OUTPUT ${_kivo_grammar_data}
  COMMAND ${KIVO_NODE} ${CMAKE_CURRENT_LIST_DIR}/export_grammars.cjs
          ${_kivo_hljs_dir}/node_modules ${_kivo_grammar_data}
  DEPENDS ${_kivo_hljs_stamp}
          ${CMAKE_CURRENT_LIST_DIR}/export_grammars.cjs
          ${CMAKE_CURRENT_LIST_DIR}/gn.cjs
  COMMENT "Exporting the highlight.js grammars"
  VERBATIM)

qt_add_resources(App kivo_syntax_grammars
  PREFIX /syntax
  BASE ${CMAKE_CURRENT_BINARY_DIR}/syntax
  FILES ${_kivo_grammar_data})

# The engine's inner loop runs for every token of up to 64 KB of code; keep
# it optimised in debug builds too (outside the unity batches, which share
# one set of flags, and away from the precompiled header built for -O0).
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/../highlighter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../syntax_text.cpp
  TARGET_DIRECTORY App
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS "-O2")

# The engine searches with PCRE2 directly (the library QRegularExpression
# wraps) for what Qt does not expose: a callout at every attempt, so a long
# search can be stopped, and per-thread match state.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KIVO_PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
target_link_libraries(App PRIVATE PkgConfig::KIVO_PCRE2_16)
