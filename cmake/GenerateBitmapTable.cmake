# Writes a C++ source that embeds PNG files as a table of id -> bytes.
# Run as: cmake -DOUTPUT=<file.cpp> -DFUNCTION=<name> -DFILES=<a.png|b.png> -P this-file
# FILES is separated by '|'; each file is named <id>.png.

string(REPLACE "|" ";" FILES "${FILES}")

set(declarations "")
set(entries "")
foreach(file IN LISTS FILES)
    get_filename_component(id "${file}" NAME_WE)
    if(NOT id MATCHES "^[0-9]+$")
        message(FATAL_ERROR "bitmap resource names are numeric ids: ${file}")
    endif()
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
           "\\1\n    " bytes "${bytes}")
    string(APPEND declarations "const std::uint8_t kBitmap${id}[] = {\n    ${bytes}\n};\n")
    string(APPEND entries "    {${id}, kBitmap${id}, sizeof(kBitmap${id})},\n")
endforeach()

if(entries STREQUAL "")
    set(body "    return {};")
    set(table "")
else()
    set(body "    return kTable;")
    set(table "const tabrovo::EmbeddedBitmap kTable[] = {\n${entries}};\n")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from the bitmap resources; do not edit.
#include \"platform/png/EmbeddedBitmapResources.h\"

namespace {
${declarations}${table}} // namespace

namespace tabrovo {
std::span<const EmbeddedBitmap> ${FUNCTION}() {
${body}
}
} // namespace tabrovo
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
