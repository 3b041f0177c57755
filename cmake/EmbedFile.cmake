# Writes a C++ source that holds the bytes of a file as a constant array, so
# that data the program needs (the built-in English language pack) is part of
# the executable. Run as: cmake -DIN=<file> -DOUT=<source> -DSYMBOL=<name> -P
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _length)
math(EXPR _size "${_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" _bytes "${_bytes}")
file(WRITE ${OUT}.tmp
"// Generated from ${IN} by cmake/EmbedFile.cmake; do not edit.\n"
"#include <cstddef>\n"
"extern const unsigned char ${SYMBOL}[];\n"
"extern const size_t ${SYMBOL}Size;\n"
"const unsigned char ${SYMBOL}[] = {\n${_bytes}0x00};\n"
"const size_t ${SYMBOL}Size = ${_size};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
