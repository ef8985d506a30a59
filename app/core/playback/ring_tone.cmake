# The incoming-call ring (core/playback): generated at build time by a small
# host tool (tools/ring_tone) as a WAV file and embedded in App as the
# resource :/assets/incoming_call.wav, which the ring player reads as
# "asset://assets/incoming_call.wav". Nothing generated is committed, and no
# audio tool is needed on the build machine. Included from
# app/CMakeLists.txt after the App target exists.

add_executable(kivo_ring_tone ${PROJECT_SOURCE_DIR}/tools/ring_tone/kivo_ring_tone.cpp)
# Plain C++ (no Qt, so not the shared precompiled header).
set_target_properties(kivo_ring_tone PROPERTIES AUTOMOC OFF)
target_compile_options(kivo_ring_tone PRIVATE -Wall -Wextra)

set(_kivo_ring_dir ${CMAKE_CURRENT_BINARY_DIR}/ring_assets)
set(_kivo_ring_wav ${_kivo_ring_dir}/incoming_call.wav)
add_custom_command(
  OUTPUT ${_kivo_ring_wav}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_kivo_ring_dir}
  COMMAND kivo_ring_tone ${_kivo_ring_wav}
  DEPENDS kivo_ring_tone
  COMMENT "Generating the incoming-call ring"
  VERBATIM)

qt_add_resources(App kivo_ring_tone_data
  PREFIX /assets
  BASE ${_kivo_ring_dir}
  FILES ${_kivo_ring_wav})
