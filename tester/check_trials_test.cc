// Four scripts of the kinds authors write (a shop, an inn with mail and
// news, a forest event, a quest that chains to a second script), each clean
// and then with mistakes planted of the kinds that players see on the
// screen: every planted mistake is found at its line by its check, and the
// clean script draws nothing, not even a note.
#include <gtest/gtest.h>

#include <algorithm>

#include "tester/check_command.h"
#include "test_support.h"

namespace {

// The line counts from 1 in the trial's with_mistakes list, and the check is the name that the
// diagnostic must carry there.
struct planted {
  std::uint32_t line;
  const char* check;
};

// One script in two forms. Each list element is one script line, so adding or taking out an
// element in with_mistakes moves the line numbers of the mistakes after it.
struct trial {
  const char* name;
  std::vector<std::string> clean;
  std::vector<std::string> with_mistakes;
  std::vector<planted> mistakes;
  // Left empty when the script chains nowhere; then no second file is written.
  std::vector<std::string> second;  // SECOND.ZYN, which the script may chain to
};

// Ends every line, the last too, with CR and LF, so element k becomes line k + 1 of the file.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of the screen between two pauses.
std::vector<std::string> story(int lines) {
  std::vector<std::string> text;
  // The number keeps the lines distinct, and the count is exact: story(26) gives bends 1 to 26,
  // and zero gives no lines.
  for (int i = 1; i <= lines; ++i) text.push_back("`2The path winds on through the trees, bend " + std::to_string(i) + ".");
  return text;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Must stay above the trials: they copy it while they are initialised, and objects of one source
// file are initialised in the order of their definitions.
const std::vector<std::string> second_script = {
    "@;@@NAME@ The cave", "`0You step into the cave.", "@MORE@", "`2It is dark down here.", "@END@",
};

const trial trials[] = {
    {"shop",
     {"@;@@NAME@ The smithy", "`0The smith looks up from the anvil.", "`2\"What can I do for you, `n?\"", "@#MENU",
      "`2(B)uy a sword, (S)ell a gem or (L)eave?", "@PROMPT@ BSL", "@##B", "@IF@ GOLD<500 @GOTO@ @#POOR",
      "@GOLD@ -500", "@IF@ FIGHTER `0The smith nods at a fellow knight.", "`0He hands you a fine blade.", "@MORE@",
      "@GOTO@ @#MENU", "@#POOR", "`4\"You cannot pay for that,\" he growls.", "@MORE@", "@GOTO@ @#MENU", "@##S",
      "@IF@ GEMS>0 @GOLD@ +100", "@IF@ GEMS>0 @GEMS@ -1", "`0He weighs the gem and nods.", "@MORE@",
      "@GOTO@ @#MENU", "@##L", "`2You leave the smithy.", "@END@"},
     {"@;@@NAME@ The smithy", "`0The smith looks up from the anvil.", "`2\"What`s your wish, `n?\"", "@#MENU",
      "`2(B)uy a sword, (S)ell a gem or (L)eave?", "@PROMPT@ BSL", "@##B", "@IF@ GOLD<500 @GOTO@ @#POOR",
      "@GOLD@ -500", "@IF@ CLASS=1 `0The smith nods at a fellow knight.",
      "`0He hands you a fine blade, sharp enough to split a hair and heavy enough to fell a tree.", "@MORE@",
      "@GOTO@ @#MENU ", "@#POOR", "`4\"You cannot pay for that,\" he growls.", "@MORE@", "@GOTO@ @#MNEU", "@##S",
      "@IF@ GEMS>0 @GOLD@ +100", "@IF@ GEMS>0 @GEMS@ -1", "`0He weighs the gem and nods.", "@MORE@",
      "@GOTO@ @#MENU", "@##L", "`2You leave the smithy.", "@END@"},
     {{3, "colour-code"}, {10, "condition"}, {11, "line-width"}, {13, "missing-label"}, {17, "missing-label"}},
     {}},
    {"inn",
     {"@;@@NAME@ The inn", "`2The innkeeper waves you over.", "`2Leave a letter for your love?", "@YESNO@", "@##Y",
      "@MAIL@", "`0I think of you every day.", "@MAILEND@", "@NEWS@", "`0`n wrote a love letter at the inn.",
      "@NEWSLINE@", "`2You hand the letter over.", "@MORE@", "@RUNZYN@ SECOND.ZYN", "`2You walk out into the night.",
      "@##N", "`2Maybe another time.", "@END@"},
     {"@;@@NAME@ The inn", "`2The innkeeper waves you over.", "`2Leave a letter for your love?", "@YESNO@", "@##Y",
      "@MAIL@", "`0I think of you every day.", "@MORE@", "@NEWS@", "`0`n wrote a love letter at the inn.",
      "@NEWSLINE@", "`2You hand the letter over.", "@MORE@", "@RUNZYN@ SECOND.ZYN", "@END@", "@##N",
      "`2Maybe another time.", "@END@"},
     // The mail left open is one finding; behind it, the "@END@" after the chain.
     {{6, "capture"}, {14, "chain-never-runs"}},
     second_script},
    {"forest",
     joined({{"@;@@NAME@ A walk in the forest", "`2You set out into the forest.", "@MORE@"}, story(20),
             {"@MORE@", "@RANDOM@ 2", "@##1", "`2A deer crosses the path.", "@MORE@", "@CLEAR@", "@END@", "@##2",
              "`4A wolf growls.", "@MORE@", "@CLEAR@", "`2Price of the pelt: 5 gold.", "@END@"}}),
     joined({{"@;@@NAME@ A walk in the forest", "`2You set out into the forest.", "@MORE@"}, story(26),
             {"@MORE@", "@RANDOM@ 2", "@##1", "`2A deer crosses the path.", "@CLEAR@", "@END@", "@##2",
              "`rA wolf growls.", "@MORE@", "@CLEAR@", "`2Price\tof the pelt:\t5 gold.", "@END@"}}),
     {{27, "screen-length"}, {34, "cleared-unread"}, {37, "blink"}, {40, "encoding"}},
     {}},
    {"quest",
     {"@;@@NAME@ The lost ring", "@IF@ DRUNKMETER>5 `2You can barely stand.", "`2A beggar asks for your help.",
      "`2Will you look for his ring?", "@YESNO@", "@##N", "`2He sighs.", "@END@", "@##Y", "@#SEARCH",
      "`2You search the alley.", "@RANDOM@ 3", "@##1", "`2Nothing here.", "@MORE@", "@GOTO@ @#SEARCH", "@##2",
      "`2A rat bites you!", "@HITPOINTS@ -5", "@MORE@", "@GOTO@ @#SEARCH", "@##3", "`0You find the ring!",
      "@MORE@", "@;@ zyntest: ignore unreachable", "@RUNZYN@ SECOND.ZYN", "`2You hurry on."},
     {"@;@@NAME@ The lost ring", "@IF@ DRUNKLEVEL>5 `2You can barely stand.", "`2A beggar asks for your help.",
      "`2Will you look for his ring?", "@YESNO@", "@##N", "`2He sighs.", "@END@", "@##Y", "@#SEARCH",
      "`2You search the alley.", "@RANDOM@ 2", "@##1", "`2Nothing here.", "@MORE@", "@GOTO@ @#SEARCH", "@##2",
      "`2A rat bites you!", "@HITPOINTS@ -5", "@MORE@", "@GOTO@ @#SEARCH", "@##3", "`0You find the ring!",
      "@MORE@", "@;@ zyntest: ignore unreachabel", "@RUNZYN@ SECOND.ZYN", "`2You hurry on."},
     // The draws never reach "@##3": the search goes round for ever, closed by the jump back at line 21.
     {{2, "condition"}, {21, "never-ends"}, {25, "unknown-check"}},
     second_script},
};

// Runs the real check on files on disk. SECOND.ZYN goes into the same directory as T.ZYN, where
// the "@RUNZYN@" of the inn and the quest names it without a path.
check_outcome check(const trial& t, const std::vector<std::string>& lines) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/T.ZYN", text_of(lines));
  if (!t.second.empty()) write_file(dir + "/SECOND.ZYN", text_of(t.second));
  // T.ZYN is the one script handed over, so its findings carry file index 0, which the test of the
  // mistakes relies on.
  return check_scripts({{dir + "/T.ZYN"}, colour_when::never, true});
}

// Turns the findings into lines for a failure message. The expectations stream it, and GoogleTest
// evaluates what is streamed only when an expectation fails.
std::string listing(const check_outcome& outcome) {
  std::string text;
  for (const diagnostic& item : outcome.diagnostics) text += diagnostic_line(item, outcome.shown[item.file], false) + "\n";
  return text;
}

TEST(check_trials, clean_scripts_draw_nothing) {
  for (const trial& t : trials) {
    const check_outcome outcome = check(t, t.clean);
    // Any finding fails the trial, whatever its severity. As an EXPECT it lets the loop go on, so
    // one run reports on all the trials.
    EXPECT_TRUE(outcome.diagnostics.empty()) << t.name << "\n" << listing(outcome);
  }
}

TEST(check_trials, every_planted_mistake_is_found_at_its_line) {
  for (const trial& t : trials) {
    const check_outcome outcome = check(t, t.with_mistakes);
    // Looks for each mistake on its own: further findings do not fail the test, and neither their
    // order nor a repeat matters.
    for (const planted& mistake : t.mistakes) {
      const bool found = std::any_of(outcome.diagnostics.begin(), outcome.diagnostics.end(), [&](const diagnostic& d) {
        // File, line and check must agree in one finding. The line tells apart mistakes of the
        // same check, such as the shop's two missing labels at 13 and 17.
        return d.file == 0 && d.line == mistake.line && d.check == mistake.check;
      });
      EXPECT_TRUE(found) << t.name << ": " << mistake.check << " at line " << mistake.line << "\n" << listing(outcome);
    }
  }
}

}  // namespace
