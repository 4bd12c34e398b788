// Tests of the language server as a client sees it: the lifecycle and its
// errors, cancellation, synchronisation, and each feature's answers on small
// scripts with planted mistakes.
#include "tester/lsp_server.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/files.h"
#include "test_support.h"

using json = nlohmann::json;

namespace {

// A client of a server in the same process.
struct test_client {
  // Tests reach into the server directly, to publish diagnostics, read the exit status or copy a
  // document.
  lsp_server server;
  std::string folder = make_temp_dir();
  int next_id = 1;

  // Sends messages in one piece and handles them; the messages the server sent.
  std::vector<json> exchange(const std::vector<json>& messages) {
    // All frames are joined first, so the server reads every message before it handles one; the
    // cancellation test depends on this.
    std::string bytes;
    for (const json& message : messages) bytes += framed(message.dump());
    return exchange_bytes(bytes);
  }

  std::vector<json> exchange_bytes(const std::string& bytes) {
    receive_bytes(server, bytes);
    // Runs the queue empty. Diagnostics that became due are not published here; diagnostics() does
    // that.
    while (handle_next(server)) {
    }
    return take();
  }

  std::vector<json> take() {
    std::vector<json> out;
    // A new reader each time is enough, because the output holds whole frames only. Clearing the
    // output afterwards keeps an answer from being returned by two exchanges.
    frame_reader reader;
    feed_frames(reader, server.output);
    server.output.clear();
    for (frame next = next_frame(reader); next.kind == frame_kind::message; next = next_frame(reader)) {
      out.push_back(json::parse(next.body));
    }
    return out;
  }

  // Each request takes a fresh id, so the answers of one client can be told apart.
  json request(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"id", next_id++}, {"method", method}, {"params", std::move(params)}};
  }

  static json notification(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  }

  // The answer to one request.
  json call(const std::string& method, json params) {
    const std::vector<json> out = exchange({request(method, std::move(params))});
    for (const json& message : out) {
      // Notifications have no id and are skipped. The messages dropped here are gone, since the
      // exchange has already emptied the output.
      if (message.contains("id")) return message;
    }
    return nullptr;
  }

  void initialize(json capabilities = json::object()) {
    // Makes the temporary folder the workspace, which is where workspace symbols are looked for.
    call("initialize", {{"capabilities", std::move(capabilities)}, {"rootUri", uri_of_path(folder)}});
    exchange({notification("initialized", json::object())});
  }

  std::string uri(const std::string& name) const { return uri_of_path(folder + "/" + name); }

  void open(const std::string& name, const std::string& text) {
    exchange({notification("textDocument/didOpen",
                           {{"textDocument", {{"uri", uri(name)}, {"languageId", "zyn"}, {"version", 1}, {"text", text}}}})});
  }

  // The diagnostics published for the document after the check.
  json diagnostics(const std::string& name) {
    // The last list sent for the document counts. An empty array means either that an empty list
    // came or that none was sent, and an unchanged list is not sent twice: call this again only
    // after a change that alters the findings.
    publish_diagnostics(server);
    json found = json::array();
    for (const json& message : take()) {
      if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri(name)) {
        found = message["params"]["diagnostics"];
      }
    }
    return found;
  }

  json at(const std::string& name, std::uint32_t line, std::uint32_t character) const {
    return {{"textDocument", {{"uri", uri(name)}}}, {"position", {{"line", line}, {"character", character}}}};
  }
};

std::vector<std::string> codes_of(const json& diagnostics) {
  std::vector<std::string> codes;
  for (const json& item : diagnostics) codes.push_back(std::to_string(item["range"]["start"]["line"].get<int>() + 1) + ":" + item["code"].get<std::string>());
  return codes;
}

TEST(lsp_server, keeps_the_lifecycle_and_answers_each_fault_with_its_error) {
  test_client client;
  // Hover is a known method, so the error comes from the phase: initialize has not been sent yet.
  EXPECT_EQ(client.call("textDocument/hover", client.at("T.ZYN", 0, 0))["error"]["code"], server_not_initialized);
  client.initialize();
  EXPECT_EQ(client.call("textDocument/noSuchThing", json::object())["error"]["code"], method_not_found);
  // An unknown notification is passed over without an answer, unlike the unknown request above.
  EXPECT_TRUE(client.exchange({test_client::notification("$/noSuchNote", json::object())}).empty());
  // Two ways to the same code: here the document is not open, in the next call textDocument is
  // missing from the parameters.
  EXPECT_EQ(client.call("textDocument/hover", client.at("NEVER.ZYN", 0, 0))["error"]["code"], invalid_params);
  EXPECT_EQ(client.call("textDocument/hover", {{"position", 3}})["error"]["code"], invalid_params);
  const std::vector<json> parse = client.exchange_bytes(framed("{not json"));
  ASSERT_EQ(parse.size(), 1u);
  EXPECT_EQ(parse[0]["error"]["code"], parse_error);
  EXPECT_TRUE(parse[0]["id"].is_null());
  // Valid JSON but no object, so it gets past the parser and is refused only when it is handled.
  EXPECT_EQ(client.exchange_bytes(framed("[1,2]"))[0]["error"]["code"], invalid_request);
  // A method that is no string is refused, whatever it holds.
  for (const char* method : {R"({"a":1})", "[]", "7", "null"}) {
    const std::vector<json> refused =
        client.exchange_bytes(framed(std::string(R"({"jsonrpc":"2.0","id":9,"method":)") + method + "}"));
    ASSERT_EQ(refused.size(), 1u) << method;
    EXPECT_EQ(refused[0]["error"]["code"], invalid_request) << method;
  }
  // A second initialize is refused, and the server stays usable: the shutdown after it still
  // succeeds.
  EXPECT_EQ(client.call("initialize", json::object())["error"]["code"], invalid_request);
  EXPECT_TRUE(client.call("shutdown", nullptr)["result"].is_null());
  // The same request that failed with server_not_initialized at the start now fails with
  // invalid_request, as the phase is shutting_down.
  EXPECT_EQ(client.call("textDocument/hover", client.at("T.ZYN", 0, 0))["error"]["code"], invalid_request);
  client.exchange({test_client::notification("exit", nullptr)});
  EXPECT_EQ(client.server.exit_status, 0);
}

TEST(lsp_server, exit_without_shutdown_ends_with_status_1) {
  test_client client;
  client.initialize();
  // The phase is still running when exit comes, which gives status 1.
  client.exchange({test_client::notification("exit", nullptr)});
  EXPECT_EQ(client.server.exit_status, 1);
}

TEST(lsp_server, negotiates_the_position_encoding) {
  struct encoding_case {
    json capabilities;
    std::string chosen;
  };
  // In order: no offer gives the default; utf-32 is not spoken and is skipped; the client's first
  // choice wins; an offer in offsetEncoding counts when "general" is absent.
  const encoding_case cases[] = {
      {json::object(), "utf-16"},
      {{{"general", {{"positionEncodings", {"utf-32", "utf-8", "utf-16"}}}}}, "utf-8"},
      {{{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}, "utf-16"},
      {{{"offsetEncoding", {"utf-8"}}}, "utf-8"},
  };
  for (const encoding_case& c : cases) {
    // Each case needs its own client, because a server takes initialize once.
    test_client client;
    const json answer = client.call("initialize", {{"capabilities", c.capabilities}});
    EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], c.chosen) << c.capabilities.dump();
  }
}

TEST(lsp_server, a_cancellation_answers_a_request_still_queued) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOTO@ @#A\r\n@#A\r\n");
  const json hover = client.request("textDocument/hover", client.at("T.ZYN", 0, 1));
  const json cancel = test_client::notification("$/cancelRequest", {{"id", hover["id"]}});
  // Both messages arrive in one piece, so the hover is still queued when the cancellation is read.
  // The single answer shows that it was not handled afterwards as well.
  const std::vector<json> out = client.exchange({hover, cancel});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["id"], hover["id"]);
  EXPECT_EQ(out[0]["error"]["code"], request_cancelled);
}

TEST(lsp_server, publishes_the_findings_of_check_with_their_names) {
  test_client client;
  client.initialize();
  client.open("T.ZYN",
              "@GLOD@ +5\n@;@ zyntest: ignore unknown-command\n@GOOLD@ +1\n@GOTO@ @#NOWHERE\n@RUNZYN@ SHOP.ZYN\nx\n"
              "Price: 5 \xE2\x82\xAC\n@END@\n");
  EXPECT_EQ(codes_of(client.diagnostics("T.ZYN")),
            (std::vector<std::string>{"1:unknown-command", "4:missing-label", "5:unreachable", "5:missing-script",
                                      "7:encoding"}));
  // The chained script open in the editor is found, though no file holds it.
  client.open("SHOP.ZYN", "@END@\n");
  // The text of T.ZYN did not change; opening SHOP.ZYN alone has it checked again, and
  // missing-script is gone.
  EXPECT_EQ(codes_of(client.diagnostics("T.ZYN")),
            (std::vector<std::string>{"1:unknown-command", "4:missing-label", "5:unreachable", "7:encoding"}));
}

TEST(lsp_server, a_diagnostic_covers_its_word_and_tells_its_severity) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@IF@ MARIED `0Hi\n@GOTO@ @#X\n");
  const json found = client.diagnostics("T.ZYN");
  ASSERT_GE(found.size(), 2u);
  // "@IF@ " fills characters 0 to 4, so MARIED covers 5 to 10 and the range ends at 11, one past
  // its last letter.
  EXPECT_EQ(found[0]["range"], json::parse(R"({"start":{"line":0,"character":5},"end":{"line":0,"character":11}})"));
  EXPECT_EQ(found[0]["severity"], 2);
  EXPECT_EQ(found[1]["code"], "missing-label");
  EXPECT_EQ(found[1]["severity"], 1);
}

// A finding about a label and the blank after it covers both; the notes of a
// finding (the commands an open capture swallows) are its related places.
TEST(lsp_server, a_diagnostic_marks_its_text_and_points_at_its_notes) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@MAIL@\nA letter\n@END@\n@GOTO@ @#SHOP \n@#SHOP\n");
  const json found = client.diagnostics("T.ZYN");
  const auto of_check = [&found](const std::string& check) {
    for (const json& item : found) {
      if (item["code"] == check) return item;
    }
    return json();
  };
  const json missing = of_check("missing-label");
  ASSERT_TRUE(missing.is_object()) << found;
  // The label starts at character 7 and is 6 long, which would end at 13; the end at 14 shows that
  // the blank is included.
  EXPECT_EQ(missing["range"], json::parse(R"({"start":{"line":3,"character":7},"end":{"line":3,"character":14}})"));
  const json capture = of_check("capture");
  ASSERT_TRUE(capture.is_object()) << found;
  EXPECT_EQ(capture["range"]["start"]["line"], 0);
  ASSERT_EQ(capture["relatedInformation"].size(), 1u) << capture;
  EXPECT_EQ(capture["relatedInformation"][0]["location"]["uri"], client.uri("T.ZYN"));
  // The note points at the swallowed @END@, while the finding itself sits on the @MAIL@ that
  // opened the capture.
  EXPECT_EQ(capture["relatedInformation"][0]["location"]["range"]["start"]["line"], 2);
  EXPECT_NE(capture["relatedInformation"][0]["message"].get<std::string>().find("@END@"), std::string::npos);
}

TEST(lsp_server, incremental_changes_are_checked_again) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOTO@ @#X\n@#Y\n");
  EXPECT_EQ(codes_of(client.diagnostics("T.ZYN")),
            (std::vector<std::string>{"1:missing-label", "2:unused-label", "2:unreachable"}));
  client.exchange({test_client::notification(
      "textDocument/didChange",
      {{"textDocument", {{"uri", client.uri("T.ZYN")}, {"version", 2}}},
       {"contentChanges", {{{"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 3}}}}},
                            {"text", "X"}}}}})});
  EXPECT_TRUE(client.diagnostics("T.ZYN").empty());
  // This change has no range and so replaces the whole text.
  client.exchange({test_client::notification("textDocument/didChange",
                                             {{"textDocument", {{"uri", client.uri("T.ZYN")}, {"version", 3}}},
                                              {"contentChanges", {{{"text", "@GLOD@\n"}}}}})});
  EXPECT_EQ(codes_of(client.diagnostics("T.ZYN")), (std::vector<std::string>{"1:unknown-command"}));
}

TEST(lsp_server, hover_shows_the_reference_the_ranges_and_the_flow) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOTO@ @#SHOP\n@IF@ GOLD>5 `4Hi @*@GEMS@*@ `n\n@#SHOP\n@#NONE\n@GOTO@ @#SHOP \n"
                       "@;@ zyntest: ignore unknown-command\n");
  struct hover_case {
    std::uint32_t line, character;
    std::string contains;
  };
  const hover_case cases[] = {
      {0, 2, "@GOTO@ label"},         // the syntax of the keyword
      {0, 2, "Example:"},             // and its example
      {0, 9, "Finds line 3"},         // the label a jump finds
      {1, 6, "gold in hand"},         // a condition's name
      {1, 6, "-2147483648 to 2147483647"},
      {1, 13, "red"},                 // a colour code
      {1, 20, "gems"},                // a token
      {1, 30, "name"},                // a macro
      {2, 3, "found by the jump at line 1."},
      {3, 3, "No jump of the script finds it"},
      {4, 9, "differs from it only in blanks"},
      {4, 10, "**missing-label** (error): a jump whose target line the run cannot find"},  // the finding's check
      {5, 25, "**unknown-command** (warning)"},  // a check an ignore comment names
  };
  client.diagnostics("T.ZYN");  // the findings a hover shows the checks of
  for (const hover_case& c : cases) {
    const json answer = client.call("textDocument/hover", client.at("T.ZYN", c.line, c.character));
    ASSERT_TRUE(answer["result"].is_object()) << c.line << ":" << c.character;
    EXPECT_NE(answer["result"]["contents"]["value"].get<std::string>().find(c.contains), std::string::npos)
        << c.line << ":" << c.character << ": " << c.contains << " in " << answer["result"]["contents"]["value"];
  }
}

TEST(lsp_server, definition_finds_the_label_line_and_the_chained_script) {
  test_client client;
  client.initialize();
  // The file's name is in small letters while the script asks for SHOP.ZYN: the chain is found
  // regardless of case, and the answer names the file as it is on the disk.
  write_file(client.folder + "/shop.zyn", "@END@\r\n");
  client.open("T.ZYN", "@YESNO@\n@##Y\n@##N\n@GOTO@ @#A\n@#A\n@RUNZYN@ SHOP.ZYN\n@RUNZYN@ NONE.ZYN\n");
  // @YESNO@ leads to two places, its labels for yes and no, so the result is an array; the jump
  // further down gives a single location.
  const json yes_no = client.call("textDocument/definition", client.at("T.ZYN", 0, 2))["result"];
  ASSERT_EQ(yes_no.size(), 2u);
  EXPECT_EQ(yes_no[0]["range"]["start"]["line"], 1);
  EXPECT_EQ(yes_no[1]["range"]["start"]["line"], 2);
  EXPECT_EQ(client.call("textDocument/definition", client.at("T.ZYN", 3, 9))["result"]["range"]["start"]["line"], 4);
  EXPECT_EQ(client.call("textDocument/definition", client.at("T.ZYN", 5, 11))["result"]["uri"], client.uri("shop.zyn"));
  // No such script exists, which is a null result and not an error.
  EXPECT_TRUE(client.call("textDocument/definition", client.at("T.ZYN", 6, 11))["result"].is_null());
}

TEST(lsp_server, positions_count_in_the_negotiated_units) {
  for (const bool utf8 : {false, true}) {
    test_client client;
    client.initialize(utf8 ? json{{"general", {{"positionEncodings", {"utf-8"}}}}} : json::object());
    // "─" is one byte of the script, one UTF-16 unit and three UTF-8 bytes.
    client.open("T.ZYN", "@GOTO@ @#\xE2\x94\x80X\n@#\xE2\x94\x80X\n");
    const json references = client.call("textDocument/references", client.at("T.ZYN", 1, 0))["result"];
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0]["range"]["end"]["character"], utf8 ? 13 : 11) << "utf8 " << utf8;
    EXPECT_EQ(references[1]["range"]["end"]["character"], utf8 ? 6 : 4) << "utf8 " << utf8;
  }
}

TEST(lsp_server, references_and_highlights_are_the_label_and_the_jumps_that_find_it) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOTO@ @#A\n@#A\n@IF@ MALE @GOTO@ @#a\n@#B\n@GOTO@ @#B\n");
  const json references = client.call("textDocument/references", client.at("T.ZYN", 0, 8))["result"];
  std::vector<int> lines;
  for (const json& item : references) lines.push_back(item["range"]["start"]["line"]);
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 2}));
  const json highlights = client.call("textDocument/documentHighlight", client.at("T.ZYN", 1, 1))["result"];
  ASSERT_EQ(highlights.size(), 3u);
  // Kind 3 is the protocol's "write" highlight, which sets the label apart from the jumps.
  EXPECT_EQ(highlights[1]["kind"], 3);  // the label line itself
  // Character 10 is where @GOTO@ starts, so the highlight covers the keyword and not just the
  // label behind it.
  EXPECT_EQ(highlights[2]["range"]["start"]["character"], 10);
}

TEST(lsp_server, rename_changes_the_label_and_its_jumps_or_says_why_not) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOTO@ @#B\n@GOTO@ @#A\n@#A\n@#B\n@YESNO@\n@##Y\n@##N\n");
  const json prepared = client.call("textDocument/prepareRename", client.at("T.ZYN", 2, 2))["result"];
  EXPECT_EQ(prepared["placeholder"], "A");
  const json edit = client.call("textDocument/rename", {{"textDocument", {{"uri", client.uri("T.ZYN")}}},
                                                        {"position", {{"line", 1}, {"character", 9}}},
                                                        {"newName", "START"}})["result"];
  const json& edits = edit["changes"][client.uri("T.ZYN")];
  // One edit for the jump and one for the label line; the jump to B stays out. The new text is the
  // bare name, so the edits leave the @# in place.
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0]["newText"], "START");
  struct refusal_case {
    std::uint32_t line;
    std::string name;
    std::string says;
  };
  // Refused in order: a name that would take over another label's jump, a name with a blank, an
  // empty name, and a label that answers @YESNO@ and so has a fixed name. The messages count lines
  // from 1, the request from 0.
  const refusal_case refusals[] = {
      {2, "B", "the jump at line 1 would then find line 3 instead of line 4"},
      {2, "A ", "blank"},
      {2, "", "needs a name"},
      {5, "X", "@YESNO@"},
  };
  for (const refusal_case& r : refusals) {
    const json answer = client.call("textDocument/rename", {{"textDocument", {{"uri", client.uri("T.ZYN")}}},
                                                            {"position", {{"line", r.line}, {"character", 2}}},
                                                            {"newName", r.name}});
    ASSERT_TRUE(answer.contains("error")) << r.name;
    EXPECT_NE(answer["error"]["message"].get<std::string>().find(r.says), std::string::npos) << answer["error"]["message"];
  }
}

TEST(lsp_server, symbols_are_the_labels_and_the_script_name) {
  test_client client;
  client.initialize();
  // Written to the folder but never opened, so the workspace search has to read it from the disk.
  write_file(client.folder + "/OTHER.ZYN", "@#ELSEWHERE\r\n");
  client.open("T.ZYN", "@;@@NAME@ The well\n@#TOP\ntext\n@GOTO@ @#TOP\n");
  const json symbols = client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", client.uri("T.ZYN")}}}})["result"];
  ASSERT_EQ(symbols.size(), 2u);
  // The script's name comes from the @NAME@ comment on its first line, not from the file.
  EXPECT_EQ(symbols[0]["name"], "The well");
  EXPECT_EQ(symbols[1]["name"], "@#TOP");
  EXPECT_EQ(symbols[1]["detail"], "1 jump");
  // A part of the name in small letters is enough to find @#ELSEWHERE, and @#TOP of the open
  // script does not match.
  const json all = client.call("workspace/symbol", {{"query", "else"}})["result"];
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["name"], "@#ELSEWHERE");
  EXPECT_EQ(all[0]["location"]["uri"], client.uri("OTHER.ZYN"));
}

TEST(lsp_server, completion_offers_what_fits_the_place) {
  test_client client;
  client.initialize();
  write_file(client.folder + "/CAVE.ZYN", "@END@\r\n");
  client.open("T.ZYN", "@GO\n@IF@ GO\n@GOLD@ +LE\nText `\nYou have @*@GO\n@GOTO@ \n@#SHOP\n@RUNZYN@ \n@IF@ MALE @KI\n"
                       "@;@ zyntest: ignore missing-\n");
  struct completion_case {
    std::uint32_t line, character;
    std::string offered;
    std::string not_offered;
  };
  // Each cursor stands at the end of its line, as if the text had just been typed. MARRIED is
  // offered behind "GO", so the list follows the place and not the letters typed so far. The last
  // column names an entry that fits another place only.
  const completion_case cases[] = {
      {0, 3, "@GOTO@", "GOLD"},  {1, 7, "GOLD", "@GOTO@"},     {1, 7, "MARRIED", "LEVELX"},
      {2, 10, "LEVEL", "MARRIED"}, {3, 6, "`4", "@GOLD@"},      {3, 6, "`n", "GOLD"},
      {4, 14, "GOLD", "MARRIED?"}, {5, 7, "@#SHOP", "@GOLD@"},  {7, 9, "CAVE.ZYN", "@#SHOP"},
      {8, 13, "@KILL@", "GOLD"},   {9, 28, "missing-label", "@GOTO@"},
  };
  for (const completion_case& c : cases) {
    const json items = client.call("textDocument/completion", client.at("T.ZYN", c.line, c.character))["result"];
    std::vector<std::string> labels;
    for (const json& item : items) labels.push_back(item["label"]);
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.offered), labels.end()) << c.line << ":" << c.character << " " << c.offered;
    EXPECT_EQ(std::find(labels.begin(), labels.end(), c.not_offered), labels.end()) << c.line << ":" << c.character << " " << c.not_offered;
  }
}

// The text of the document after the first action of the title is applied.
std::string after_action(test_client& client, const std::string& name, std::uint32_t line, const std::string& title) {
  const json actions = client.call("textDocument/codeAction",
                                   {{"textDocument", {{"uri", client.uri(name)}}},
                                    {"range", {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", 0}}}}},
                                    {"context", {{"diagnostics", json::array()}}}})["result"];
  for (const json& action : actions) {
    // The title is matched by a part of it, so a test need not repeat the whole wording.
    if (action["title"].get<std::string>().find(title) == std::string::npos) continue;
    // A copy, so that the server's document stays as it was opened and the next action starts from
    // the same text.
    text_document document = client.server.documents[client.uri(name)].document;
    json edits = action["edit"]["changes"][client.uri(name)];
    // Applied from the last to the first, as a client applies a workspace edit.
    std::sort(edits.begin(), edits.end(), [](const json& a, const json& b) {
      return std::make_pair(a["range"]["start"]["line"].get<int>(), a["range"]["start"]["character"].get<int>()) >
             std::make_pair(b["range"]["start"]["line"].get<int>(), b["range"]["start"]["character"].get<int>());
    });
    for (const json& e : edits) {
      const auto pos = [](const json& p) { return text_position{p["line"].get<std::uint32_t>(), p["character"].get<std::uint32_t>()}; };
      // UTF-16 matches only clients that were initialised without offering another encoding.
      apply_change(document, {pos(e["range"]["start"]), pos(e["range"]["end"])}, e["newText"].get<std::string>(), position_encoding::utf16);
    }
    std::string text;
    // Each line is closed by "|", so a text that ends with a line end gives "||": its last line is
    // empty.
    for (const std::string& l : document.lines) text += l + "|";
    return text;
  }
  // Returned as text, so that a failed comparison names the action that was not offered.
  return "no action " + title;
}

TEST(lsp_server, quick_fixes_mend_what_the_checks_found) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GLOD@ +5\n@IF@ MARIED x\n@MAIL@\nDear `n,\nbye.\n@END@\n@GOTO@ @#SHOP \n@#SHOP\n");
  // The part of the text that neither of the first two fixes nor the ignore comment touches.
  const std::string rest = "|@MAIL@|Dear `n,|bye.|@END@|@GOTO@ @#SHOP |@#SHOP||";
  EXPECT_EQ(after_action(client, "T.ZYN", 0, "Change to"), "@GOLD@ +5|@IF@ MARIED x" + rest);
  EXPECT_EQ(after_action(client, "T.ZYN", 1, "Change to"), "@GLOD@ +5|@IF@ MARRIED x" + rest);
  EXPECT_EQ(after_action(client, "T.ZYN", 7, "stray blanks"), "@GLOD@ +5|@IF@ MARIED x|@MAIL@|Dear `n,|bye.|@END@|@GOTO@ @#SHOP|@#SHOP||");
  // The closing @MAILEND@ goes in front of @END@, so that the command is no longer swallowed by
  // the letter.
  EXPECT_EQ(after_action(client, "T.ZYN", 2, "Close the mail"),
            "@GLOD@ +5|@IF@ MARIED x|@MAIL@|Dear `n,|bye.|@MAILEND@|@END@|@GOTO@ @#SHOP |@#SHOP||");
  EXPECT_EQ(after_action(client, "T.ZYN", 0, "Ignore \"unknown-command\""),
            "@;@ zyntest: ignore unknown-command|@GLOD@ +5|@IF@ MARIED x" + rest);
}

TEST(lsp_server, semantic_tokens_mark_the_pieces_of_each_line) {
  test_client client;
  client.initialize();
  client.open("T.ZYN", "@GOLD@ +5\n@#TOP\n");
  const json data = client.call("textDocument/semanticTokens/full", {{"textDocument", {{"uri", client.uri("T.ZYN")}}}})["result"]["data"];
  const json types = semantic_token_legend()["tokenTypes"];
  // Each token: line delta, start delta, length, type, modifiers.
  std::vector<std::string> tokens;
  // The fourth number is an index into the legend, so the test reads the type's name through it
  // and does not depend on the order. "@GOLD@ +5" gives a keyword of 6, an operator and a number
  // of 1 each; "@#TOP" is one function token of 5.
  for (std::size_t i = 0; i + 4 < data.size(); i += 5) tokens.push_back(types[data[i + 3].get<std::size_t>()].get<std::string>() + "/" + std::to_string(data[i + 2].get<int>()));
  EXPECT_EQ(tokens, (std::vector<std::string>{"keyword/6", "operator/1", "number/1", "function/5"}));
}

}  // namespace
