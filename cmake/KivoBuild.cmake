# Build speed and hygiene shared by every target: ccache, the mold linker,
# precompiled Qt headers and warnings for our own code.

find_program(KIVO_CCACHE ccache)
if(KIVO_CCACHE)
  # pch_defines/time_macros let ccache cache translation units that use the
  # precompiled header.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KIVO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

find_program(KIVO_MOLD mold)
if(KIVO_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g1")

# AddressSanitizer and UndefinedBehaviorSanitizer for every target (the test
# command's sanitizer stage). Any undefined behaviour stops the program. The
# debug flags stay at -O0: that build is dominated by compiling (no
# precompiled header, no unity batches), and -O1 compiles about 40% slower
# while saving only a fifth of the test time.
if(KIVO_SANITIZE)
  set(_kivo_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_kivo_sanitize})
  add_link_options(${_kivo_sanitize})
endif()

# Applies our warning level and the shared precompiled header to a target.
function(kivo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  # One precompiled header for the whole build, compiled once in kivo_pch.
  if(KIVO_PCH AND NOT target STREQUAL "kivo_pch")
    target_precompile_headers(${target} REUSE_FROM kivo_pch)
  endif()
endfunction()

# The target that owns the shared precompiled header. Its flags must match
# the consumers' (same warnings, PIC, standard) for the compiler to accept it.
# Without it (KIVO_PCH=OFF) every source must include what it uses.
function(kivo_add_pch_target)
  if(NOT KIVO_PCH)
    return()
  endif()
  add_library(kivo_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/kivo_pch.cpp)
  target_link_libraries(kivo_pch PRIVATE Qt6::Core)
  target_compile_options(kivo_pch PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  target_precompile_headers(kivo_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/kivo_pch.h)
endfunction()

# Turns on unity builds for a target with many sources.
function(kivo_unity target)
  if(KIVO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 24)
  endif()
endfunction()
