# Sourced by scripts/setup. scripts/fuzz builds the libFuzzer targets with clang; libFuzzer and
# the sanitizer run-times come with libclang-rt-14-dev.
want_pkg clang
want_pkg libclang-rt-14-dev
