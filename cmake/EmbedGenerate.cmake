# Script mode (cmake -P), run by marvane_embed_files in Embed.cmake:
# writes OUTPUT, a C++ source with FILES ('|'-separated) as byte arrays.
foreach(v OUTPUT INCLUDE FUNCTION FILES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "EmbedGenerate.cmake needs -D${v}=...")
  endif()
endforeach()
string(REPLACE "|" ";" FILES "${FILES}")

string(REPEAT "0x[0-9a-f][0-9a-f]," 16 _row)
set(_arrays "")
set(_table "")
set(_index 0)
foreach(f IN LISTS FILES)
  get_filename_component(_name ${f} NAME)
  file(READ ${f} _hex HEX)
  if(_hex STREQUAL "")
    # A zero-length array is not C++; an empty picture is a mistake anyway.
    message(FATAL_ERROR "EmbedGenerate.cmake: ${f} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "(${_row})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _arrays "// ${_name}\nconstexpr std::uint8_t k_file${_index}[] = {\n    ${_bytes}\n};\n")
  string(APPEND _table "    {\"${_name}\", k_file${_index}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

set(_text "// Generated at build time from the files it lists; edit those, not this.
#include \"${INCLUDE}\"

namespace {
${_arrays}
constexpr EmbeddedFile k_files[] = {
${_table}};
}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() { return k_files; }
")
file(WRITE ${OUTPUT} "${_text}")
