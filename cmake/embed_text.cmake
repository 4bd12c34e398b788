# Writes OUTPUT, a C++ file that defines the std::string_view NAME holding the
# bytes of INPUT (run as cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P this file).
file(READ "${INPUT}" text)
string(FIND "${text}" ")embedded\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE "${OUTPUT}.new" "// Made from ${INPUT} by cmake/embed_text.cmake.\n#include <string_view>\n\nextern const std::string_view ${NAME};\nconst std::string_view ${NAME} = R\"embedded(${text})embedded\";\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
