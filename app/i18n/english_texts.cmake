# The built-in English texts are data: one JSON file per area under en/
# (core.json, kit.json, ...), each an object of key to text. At build time
# kivo_i18n_pack checks and merges them into one packed table that App embeds
# (see core/i18n/packed_texts.h). A new area file needs no edit here.
#
# Included from app/CMakeLists.txt after the source glob and before App is
# made: it takes the tool's own source out of App and adds the generated one.

set(_i18n_dir ${CMAKE_CURRENT_LIST_DIR})
list(FILTER KIVO_APP_SOURCES EXCLUDE REGEX "^${_i18n_dir}/tools/")

add_executable(kivo_i18n_pack
  ${_i18n_dir}/tools/kivo_i18n_pack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/i18n/text_packer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/core/i18n/text_table_json.cpp)
target_include_directories(kivo_i18n_pack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(kivo_i18n_pack PRIVATE KIVO_APP_LIBRARY)
target_link_libraries(kivo_i18n_pack PRIVATE Qt6::Core)
set_target_properties(kivo_i18n_pack PROPERTIES AUTOMOC OFF)
kivo_target_defaults(kivo_i18n_pack)

file(GLOB KIVO_ENGLISH_TEXTS CONFIGURE_DEPENDS ${_i18n_dir}/en/*.json)
list(SORT KIVO_ENGLISH_TEXTS)
set(_english_cpp ${CMAKE_CURRENT_BINARY_DIR}/i18n/builtin_english_texts.cpp)
add_custom_command(
  OUTPUT ${_english_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/i18n
  COMMAND kivo_i18n_pack ${_english_cpp} ${KIVO_ENGLISH_TEXTS}
  DEPENDS kivo_i18n_pack ${KIVO_ENGLISH_TEXTS}
  COMMENT "Packing the built-in English texts"
  VERBATIM)
set_source_files_properties(${_english_cpp} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_AUTOGEN ON)
list(APPEND KIVO_APP_SOURCES ${_english_cpp})
