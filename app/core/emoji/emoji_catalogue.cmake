# The emoji picker's catalogue (core/emoji): generated at build time from
# Debian's unicode-data (emoji-test.txt: the emoji, their order and groups)
# and unicode-cldr-core (the English annotations: keywords and names), both
# installed by scripts/setup.sh, and embedded in App as the resource
# :/assets/emoji.json. Nothing generated is committed. Included from
# app/CMakeLists.txt after the App target exists.

set(KIVO_EMOJI_TEST /usr/share/unicode/emoji/emoji-test.txt)
set(KIVO_EMOJI_ANNOTATIONS /usr/share/unicode/cldr/common/annotations/en.xml)
foreach(_src IN ITEMS ${KIVO_EMOJI_TEST} ${KIVO_EMOJI_ANNOTATIONS})
  if(NOT EXISTS ${_src})
    message(FATAL_ERROR "${_src} is missing: the emoji catalogue needs unicode-data and unicode-cldr-core (scripts/setup.sh)")
  endif()
endforeach()

add_executable(kivo_emoji_catalogue ${PROJECT_SOURCE_DIR}/tools/emoji_catalogue/kivo_emoji_catalogue.cpp)
target_link_libraries(kivo_emoji_catalogue PRIVATE Qt6::Core)
set_target_properties(kivo_emoji_catalogue PROPERTIES AUTOMOC OFF)
kivo_target_defaults(kivo_emoji_catalogue)

set(_kivo_emoji_dir ${CMAKE_CURRENT_BINARY_DIR}/emoji_assets)
set(_kivo_emoji_json ${_kivo_emoji_dir}/emoji.json)
add_custom_command(
  OUTPUT ${_kivo_emoji_json}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_kivo_emoji_dir}
  COMMAND kivo_emoji_catalogue ${KIVO_EMOJI_TEST} ${KIVO_EMOJI_ANNOTATIONS} ${_kivo_emoji_json}
  DEPENDS kivo_emoji_catalogue ${KIVO_EMOJI_TEST} ${KIVO_EMOJI_ANNOTATIONS}
  COMMENT "Generating the emoji catalogue"
  VERBATIM)

qt_add_resources(App kivo_emoji_catalogue_data
  PREFIX /assets
  BASE ${_kivo_emoji_dir}
  FILES ${_kivo_emoji_json})
