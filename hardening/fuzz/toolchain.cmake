# The fuzz tree's compiler settings. libFuzzer comes with clang, and
# Debian's clang-16 sees std::expected only in libc++, so everything here is
# built against libc++: the libraries of Debian's C++ packages (fmt's
# compiled part, GoogleTest, Google Benchmark, the QR encoder) are built
# against libstdc++ and stay out. fmt is used header-only; SQLite, OpenSSL
# and the C library are C and link as they are.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "ZPOS_FUZZ needs clang 16 or later (clang++-16), not ${CMAKE_CXX_COMPILER}")
endif()

# Every object carries the fuzzer's coverage and both sanitizers; only the
# fuzz executables link the fuzzer's own main (hardening/fuzz).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++> -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options($<$<LINK_LANGUAGE:CXX>:-stdlib=libc++> -fsanitize=address,undefined)

find_path(ZPOS_FMT_INCLUDE_DIR fmt/format.h REQUIRED)
add_library(zpos_fmt_header_only INTERFACE)
target_include_directories(zpos_fmt_header_only SYSTEM INTERFACE ${ZPOS_FMT_INCLUDE_DIR})
target_compile_definitions(zpos_fmt_header_only INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt ALIAS zpos_fmt_header_only)

# No test framework links here: the tests are the normal tree's.
function(zpos_add_test name)
endfunction()
