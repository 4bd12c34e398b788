# Writes OUTPUT, a C++ file that defines the function NAME, which returns the
# bytes of INPUT as a std::string_view (run as cmake -DINPUT=... -DOUTPUT=...
# -DNAME=... -P this file). A function rather than a bare constant, so that a
# profile-guided build has a profile for the file as for every other.
file(READ "${INPUT}" text)
string(FIND "${text}" ")embedded\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter")
endif()
file(WRITE "${OUTPUT}.new" "// Made from ${INPUT} by cmake/embed_text.cmake.\n#include <string_view>\n\nstd::string_view ${NAME}();\nstd::string_view ${NAME}() {\n  return R\"embedded(${text})embedded\";\n}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
