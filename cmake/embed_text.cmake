# Writes a C++ source that holds a text file as one constant, run as
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<constant> -P embed_text.cmake
# so that data the program carries is built into it on any host, cross-compiling included.
file(READ "${INPUT}" text)
string(FIND "${text}" ")tavrin_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's closing delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
     "// Made by cmake/embed_text.cmake from ${INPUT}: do not edit.\n"
     "#include <string_view>\n"
     "namespace tav {\n"
     "extern const std::string_view ${NAME};\n"
     "const std::string_view ${NAME} = R\"tavrin_text(${text})tavrin_text\";\n"
     "}  // namespace tav\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
