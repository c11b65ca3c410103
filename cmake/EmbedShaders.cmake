# Writes a C++ header holding GLSL files as string constants, so that shaders
# live in files of their own (read, diffed and checked as GLSL) and the
# library still needs no files at run time.
#   cmake -DOUTPUT=header.h -DNAMESPACE=ns -DINPUTS="a.frag.glsl;b.comp.glsl" -P EmbedShaders.cmake
# A file a_b.frag.glsl becomes `inline constexpr char kABFrag[]`.
set(text "// Made at build time from the shaders' .glsl files; do not edit.\n#pragma once\n\nnamespace ${NAMESPACE} {\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(file "${input}" NAME)
  string(REGEX REPLACE "\\.glsl$" "" stem "${file}")
  string(REPLACE "." "_" stem "${stem}")
  string(REPLACE "_" ";" words "${stem}")
  set(name "k")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  file(READ "${input}" source)
  string(FIND "${source}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the raw string's end marker )glsl\"")
  endif()
  string(APPEND text "\n// ${file}\ninline constexpr char ${name}[] = R\"glsl(${source})glsl\";\n")
endforeach()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${text}")
