// zyntest --lsp: the language server on standard input and output.
#pragma once

// Serves the protocol on standard input and output until the client sends
// "exit" (status 0 after "shutdown", else 1) or closes its end (status 1).
// Nothing else is written to standard output meanwhile: it goes to standard
// error, which the client keeps as the server's log.
int run_language_server();
