# marvane_embed_files(<target> <generated .cpp> INCLUDE <header> FUNCTION <name> FILES <file>...)
#
# Builds files into <target> as byte arrays, regenerated whenever one of them
# changes. The generated source includes <header>, which declares
#     struct EmbeddedFile { std::string_view name; std::span<const std::uint8_t> bytes; };
#     std::span<const EmbeddedFile> <name>();
# and defines <name>() to list every file (by its name without folder) in the
# order given. Needs nothing but cmake and the compiler.
set(_marvane_embed_script ${CMAKE_CURRENT_LIST_DIR}/EmbedGenerate.cmake)

function(marvane_embed_files target output)
  cmake_parse_arguments(E "" "INCLUDE;FUNCTION" "FILES" ${ARGN})
  if(NOT E_INCLUDE OR NOT E_FUNCTION OR NOT E_FILES)
    message(FATAL_ERROR "marvane_embed_files: INCLUDE, FUNCTION and FILES are required")
  endif()
  foreach(f IN LISTS E_FILES)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "marvane_embed_files: ${f} does not exist")
    endif()
  endforeach()
  # A list cannot cross the command line as one -D value; '|' never occurs in our file names.
  list(JOIN E_FILES "|" _files)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DINCLUDE=${E_INCLUDE} -DFUNCTION=${E_FUNCTION}
            -DFILES=${_files} -P ${_marvane_embed_script}
    DEPENDS ${E_FILES} ${_marvane_embed_script}
    COMMENT "Building ${E_FUNCTION}() into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
