# The fuzzing build (KIVO_FUZZ, its own build folder): clang with libFuzzer's
# coverage hooks, AddressSanitizer and UndefinedBehaviorSanitizer on every
# target, so that a fault inside App shows where it happens. The fuzz targets
# themselves link libFuzzer's main (tests/fuzz).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KIVO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# -fsanitize=function is left out: clang 14 cannot emit its prologue data
# for coroutines ("Cannot represent a difference across sections").
set(KIVO_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${KIVO_FUZZ_SANITIZERS} -fno-sanitize=function
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=${KIVO_FUZZ_SANITIZERS})
