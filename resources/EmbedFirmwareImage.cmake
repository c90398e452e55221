# cmake -DIMAGE=<file> -DOUTPUT=<source> -DNAME=<array name> -P EmbedFirmwareImage.cmake
# Writes a C++ source that defines BuiltInFirmware::<NAME>[] with the file's bytes and
# BuiltInFirmware::<NAME>Size with their number.

file (READ "${IMAGE}" hex HEX)
string (LENGTH "${hex}" digits)
math (EXPR size "${digits} / 2")
string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line keeps the generated file readable (CMake's expressions have no counts).
string (REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
string (REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")

get_filename_component (image_name "${IMAGE}" NAME)
file (WRITE "${OUTPUT}.tmp"
      "// Generated at build time from ${image_name} by resources/EmbedFirmwareImage.cmake; do not edit.\n"
      "#include <cstddef>\n\n"
      "namespace BuiltInFirmware\n{\n"
      "extern const unsigned char ${NAME}[];\n"
      "extern const std::size_t ${NAME}Size;\n\n"
      "const unsigned char ${NAME}[] = {\n    ${bytes}\n};\n\n"
      "const std::size_t ${NAME}Size = ${size};\n"
      "} // namespace BuiltInFirmware\n")
file (RENAME "${OUTPUT}.tmp" "${OUTPUT}")
