// zyntest runs as an author scripts them: the player set up by --set, a run
// repeated by --replay, the trace of every step, the JSON report, the
// warnings after the run, the virtual clock of a seeded run, and the prompt
// shown again after Ctrl-Z and fg.
#include <signal.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs zyntest --no-delay in the folder with the arguments and the keys piped in.
piped_run run_zyntest(const scratch_folder& folder, const std::vector<std::string>& args,
                      const std::string& keys = "", const std::string& wrapper = "timeout 20") {
  // The options go in front and the script's name stays the last word, because callers put it at
  // the end of args. The default wrapper cuts a hung run off after 20 seconds; timeout then gives
  // status 124, which no test here expects, so a hang shows up as a failure.
  std::vector<std::string> all = {"--no-delay"};
  all.insert(all.end(), args.begin(), args.end());
  return run_with_keys(folder, ZYNTEST_BIN, all, keys, wrapper);
}

// Each --set name shows in a branch that only the set value reaches.
const std::vector<std::string> returning_player = {
    "@IF@ GOLD=0 `2Broke.",
    "@IF@ LEVEL=12 `2Level twelve.",
    "@IF@ DRUNKMETER=7 `2Tipsy.",
    "@IF@ USER3>0 `2Welcome back, *USER3* visits.",
    "@IF@ VARIABLE2=42 `2Variable two is 42.",
    "@IF@ MARRIED `2Married.",
    "@IF@ FAIRY `2A fairy follows you.",
    "@IFNOT@ HORSE `2No horse.",
    "@IF@ FEMALE `2She.",
    "`2The end.",
};

}  // namespace

TEST(scripted_runs_e2e, set_reaches_the_branches_of_a_returning_player) {
  scratch_folder folder;
  folder.write_lines("back.zyn", returning_player);
  // Both --set options count, one adding to the other, and names match in any case: gold,
  // DrunkMeter and user3 stand for the capitals in the script. No keys are piped, so status 0 also
  // shows that input ending at a pause is no error, unlike input ending at a question.
  const piped_run r =
      run_zyntest(folder, {"--color=never", "--seed=3", "--set", "gold=0,LEVEL=12,DrunkMeter=7,user3=4",
                           "--set", "VARIABLE2=42,married=true,FAIRY=true,horse=false,female=true", "back.zyn"});
  EXPECT_EQ(r.status, 0) << r.errors;
  for (const char* text : {"Broke.", "Level twelve.", "Tipsy.", "Variable two is 42.", "Married.",
                           "A fairy follows you.", "No horse.", "She.", "The end."}) {
    EXPECT_NE(r.output.find(text), std::string::npos) << text;
  }
  // The summary reports only what the script changed: nothing here.
  EXPECT_EQ(r.output.find("changed from"), std::string::npos) << r.output;
  EXPECT_EQ(r.errors, "");

  // Names set to false must leave their branches closed. Without this run, a flag that counted as
  // true merely because it was named would pass the checks above.
  const piped_run unset =
      run_zyntest(folder, {"--color=never", "--seed=3", "--set", "married=false,fairy=false", "back.zyn"});
  EXPECT_EQ(unset.status, 0) << unset.errors;
  EXPECT_EQ(unset.output.find("Married."), std::string::npos);
  EXPECT_EQ(unset.output.find("A fairy follows you."), std::string::npos);
}

TEST(scripted_runs_e2e, set_errors_name_the_problem_and_end_with_status_2) {
  scratch_folder folder;
  folder.write_lines("back.zyn", returning_player);
  // first_line is compared as a prefix of standard error. An entry may therefore stop early, as
  // the list of names after ARMORNUM does, or end in a line feed to pin the end of the line too.
  struct bad_set {
    std::string value;
    std::string first_line;
  } cases[] = {
      {"GOLDX=1", "zyntest: unknown name 'GOLDX' for --set; the names are: ARMORNUM, "},
      {"GOLD=abc", "zyntest: --set GOLD=abc: a whole number is wanted"},
      {"GOLD=2147483648", "zyntest: --set GOLD=2147483648: out of the range -2147483648 to 2147483647"},
      {"LEVEL=40000", "zyntest: --set LEVEL=40000: out of the range -32768 to 32767"},
      {"DRUNKMETER=128", "zyntest: --set DRUNKMETER=128: out of the range -128 to 127"},
      // The names of tokens and commands that conditions do not know say what conditions use.
      {"DRUNKLEVEL=1", "zyntest: unknown name 'DRUNKLEVEL' for --set, which takes the names of conditions: it is a "
                       "name of \"@*@\" tokens and the \"@DRUNKLEVEL@\" command, which conditions do not know; "
                       "conditions call it DRUNKMETER\n"},
      {"CLASS=2", "zyntest: unknown name 'CLASS' for --set, which takes the names of conditions: it is a name of "
                  "\"@*@\" tokens, which conditions do not know; conditions use FIGHTER, MAGIC or THIEF instead\n"},
      {"MARRIED=maybe", "zyntest: --set MARRIED=maybe: true or false is wanted"},
      {"GOLD=1,,LEVEL=2", "zyntest: --set 'GOLD=1,,LEVEL=2': NAME=VALUE[,NAME=VALUE...] is wanted"},
      {"GOLD", "zyntest: --set 'GOLD': NAME=VALUE[,NAME=VALUE...] is wanted"},
  };
  for (const bad_set& c : cases) {
    const piped_run r = run_zyntest(folder, {"--set", c.value, "back.zyn"});
    EXPECT_EQ(r.status, 2) << c.value;
    // substr cuts to what is there, so an error text shorter than expected fails the comparison
    // instead of throwing.
    EXPECT_EQ(r.errors.substr(0, c.first_line.size()), c.first_line) << c.value << "\n" << r.errors;
    EXPECT_NE(r.errors.find("Try 'zyntest --help' for more information."), std::string::npos) << c.value;
    // Empty output shows that the value is refused before anything of the script reaches the
    // screen.
    EXPECT_EQ(r.output, "") << c.value;
  }
}

TEST(scripted_runs_e2e, replay_of_a_recorded_run_shows_the_same_screens_byte_for_byte) {
  scratch_folder folder;
  folder.write_lines("quest.zyn", {"@YESNO@", "@##Y", "`2Yes.", "@GOTO@ @#DRAW", "@##N", "`2No.", "@#DRAW",
                                   "@RANDOM@ 3", "@##1", "`2One.", "@##2", "`2Two.", "@##3", "`2Three.",
                                   "@PROMPT@ ABC", "@##A", "`2Picked A.", "@##B",
                                   "`2Picked B.", "@##C", "`2Picked C."});
  // Typed keys: the first pause, N at the question, B at the choice, the closing pauses.
  const piped_run typed = run_zyntest(folder, {"--color=always", "--seed=11", "--report=r.json", "quest.zyn"},
                                           "xnb  ");
  // The rest of the test replays the choices of this run, so a failure here stops it at once.
  ASSERT_EQ(typed.status, 0) << typed.errors;
  const nlohmann::json report = nlohmann::json::parse(folder.read("r.json"));
  const std::string choices = report["replay"];
  // The list holds three answers, and the middle one is the number @RANDOM@ drew from 1 to 3. Only
  // the ends are pinned, since the draw depends on the generator. The key n was typed in lower
  // case and is recorded as N.
  ASSERT_EQ(choices.substr(0, 2), "N,");
  // The check above has already shown that there are at least two characters, so size() - 2 cannot
  // wrap around.
  ASSERT_EQ(choices.substr(choices.size() - 2), ",B");

  // The same run from the list: only the pauses are typed.
  const piped_run replayed =
      run_zyntest(folder, {"--color=always", "--seed=11", "--replay=" + choices, "quest.zyn"}, "x  ");
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  // The outputs are equal only if an answer from the list leaves the same bytes on the screen,
  // colours included, as the same answer typed.
  EXPECT_EQ(replayed.output, typed.output);

  // Every other answer leads elsewhere.
  const piped_run other = run_zyntest(folder, {"--color=never", "--seed=11", "--replay=Y,3,C", "quest.zyn"});
  EXPECT_EQ(other.status, 0) << other.errors;
  for (const char* text : {"Yes.", "Three.", "Picked C."}) EXPECT_NE(other.output.find(text), std::string::npos);
  EXPECT_EQ(other.output.find("No."), std::string::npos);

  // A list that runs out leaves the rest to the keyboard: here the input has ended.
  const piped_run short_list = run_zyntest(folder, {"--color=never", "--seed=11", "--replay=Y,2", "quest.zyn"});
  EXPECT_EQ(short_list.status, 1);
  EXPECT_EQ(short_list.errors, "zyntest: quest.zyn:15: input ended at a question (@PROMPT@)\n");
}

TEST(scripted_runs_e2e, a_replay_entry_that_does_not_fit_ends_with_status_2) {
  scratch_folder folder;
  folder.write_lines("quest.zyn", {"@YESNO@", "@##Y", "@##N", "@RANDOM@ 3", "@##1", "@##2", "@##3", "@PROMPT@ ABC",
                                   "`2End."});
  struct misfit {
    std::string list;
    std::string error;
  } cases[] = {
      {"3", "zyntest: quest.zyn:1: replay entry 1 \"3\" does not fit @YESNO@: Y or N is wanted\n"},
      {"Y,B", "zyntest: quest.zyn:4: replay entry 2 \"B\" does not fit @RANDOM@ 3: a number from 1 to 3 is wanted\n"},
      {"Y,4", "zyntest: quest.zyn:4: replay entry 2 \"4\" does not fit @RANDOM@ 3: a number from 1 to 3 is wanted\n"},
      {"Y,0", "zyntest: quest.zyn:4: replay entry 2 \"0\" does not fit @RANDOM@ 3: a number from 1 to 3 is wanted\n"},
      {"N,1,D",
       "zyntest: quest.zyn:8: replay entry 3 \"D\" does not fit @PROMPT@ ABC: one of the letters ABC is wanted\n"},
  };
  for (const misfit& c : cases) {
    const piped_run r = run_zyntest(folder, {"--color=never", "--seed=1", "--replay=" + c.list, "quest.zyn"});
    EXPECT_EQ(r.status, 2) << c.list;
    EXPECT_EQ(r.errors, c.error) << c.list;
    // This text belongs to a run that came to its end. Its absence shows that a misfit breaks the
    // run off there instead of falling back to the keyboard.
    EXPECT_EQ(r.output.find("ZYN Testing Done."), std::string::npos) << c.list;
  }
}

TEST(scripted_runs_e2e, an_unseeded_run_names_the_command_that_repeats_it) {
  scratch_folder folder;
  folder.write_lines("dice.zyn", {"@YESNO@", "@##Y", "@##N", "@RANDOM@ 6", "@##1", "`2One.", "@##2", "`2Two.", "@##3", "`2Three.",
                                  "@##4", "`2Four.", "@##5", "`2Five.", "@##6", "`2Six."});
  // Without --seed the run picks its own seed, and the hint is the only way to learn it. The keys
  // are x for the first pause, n for the question and two spaces for the closing pauses; the draw
  // takes no key.
  const piped_run first = run_zyntest(folder, {"--color=always", "--set", "GOLD=0", "dice.zyn"}, "xn  ");
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string lead = "zyntest: the seed was ";
  const std::size_t at = first.errors.rfind(lead);
  ASSERT_NE(at, std::string::npos) << first.errors;
  const std::string hint = first.errors.substr(at);
  // The seed is whatever stands between the lead and the semicolon. It is kept as text, so it goes
  // back into the command below exactly as it was printed.
  const std::string seed = hint.substr(lead.size(), hint.find(';') - lead.size());
  // The command stands on a line of its own, so that no line of 80 columns
  // breaks inside the seed.
  const std::string expected_start =
      lead + seed + "; repeat this run exactly with:\n  zyntest --seed=" + seed + " --set GOLD=0 --replay=N,";
  EXPECT_EQ(hint.substr(0, expected_start.size()), expected_start) << hint;
  // The ten characters are a space, the eight of dice.zyn and a line feed. The script's name must
  // close the hint, because the --replay word is later cut out as everything up to the last space.
  EXPECT_EQ(hint.substr(hint.size() - 10), " dice.zyn\n") << hint;
  std::istringstream hint_lines(hint);
  for (std::string line; std::getline(hint_lines, line);) EXPECT_LE(line.size(), 80u) << line;

  // The command's options repeat the run: the same screens, with only the pauses typed.
  const std::string replay = hint.substr(hint.find("--replay="), hint.rfind(' ') - hint.find("--replay="));
  // The repeated run needs all three parts: the seed, the --set value it started from and the
  // answers. The n is missing from the keys because the list now gives it.
  const piped_run again =
      run_zyntest(folder, {"--color=always", "--seed=" + seed, "--set", "GOLD=0", replay, "dice.zyn"}, "x  ");
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.output, first.output);
  EXPECT_EQ(again.errors, "");  // a seeded run names no seed
}

TEST(scripted_runs_e2e, trace_shows_every_step_and_what_it_decided) {
  scratch_folder folder;
  const std::vector<std::string> steps = {"@IF@ GOLD>9 `2Rich", "@GOLD@ +5", "@NEWS@", "A headline", "@NEWSEND@",
                                          "@YESNO@", "@##Y", "@RANDOM@ 2", "@##1", "@##2"};
  std::vector<std::string> chaining = steps;
  chaining.insert(chaining.end(), {"@RUNZYN@ caves.zyn", "`2Last words."});
  folder.write_lines("t.zyn", chaining);
  folder.write_lines("caves.zyn", {"`2In the caves."});
  // A bare --trace writes to standard error. The seed is given, so no hint follows, and standard
  // error can be compared as a whole below.
  const piped_run r =
      run_zyntest(folder, {"--color=never", "--seed=4", "--set", "GOLD=100", "--replay=Y,2", "--trace", "t.zyn"});
  EXPECT_EQ(r.status, 0);
  const std::string expected =
      "t.zyn:1: @IF@ GOLD>9 `2Rich\n"
      "t.zyn:1:   @IF@ GOLD>9: 100 > 9: true, the rest runs\n"
      "t.zyn:1: `2Rich\n"
      "t.zyn:2: @GOLD@ +5\n"
      "t.zyn:2:   gold 100 -> 105\n"
      "t.zyn:3: @NEWS@\n"
      "t.zyn:3:   news capture opened: t.LOG\n"
      "t.zyn:4: A headline\n"
      "t.zyn:5: @NEWSEND@\n"
      "t.zyn:5:   news capture closed\n"
      "t.zyn:6: @YESNO@\n"
      "t.zyn:6:   @YESNO@ -> Y\n"
      "t.zyn:6:   label \"@##Y\" found at line 7\n"
      "t.zyn:8: @RANDOM@ 2\n"
      "t.zyn:8:   @RANDOM@ 2 -> 2\n"
      "t.zyn:8:   label \"@##2\" found at line 10\n"
      "t.zyn:11: @RUNZYN@ caves.zyn\n"
      "t.zyn:11:   chained to caves.zyn\n"
      "t.zyn:12: `2Last words.\n"  // the line read before the switch still runs
      "caves.zyn:1: `2In the caves.\n";
  EXPECT_EQ(r.errors, expected);
  EXPECT_EQ(r.output.find("t.zyn:"), std::string::npos);  // the screen shows no trace

  // Into a file: a chain to a missing script and a search that finds nothing.
  std::vector<std::string> failing = steps;
  failing.insert(failing.end(), {"@RUNZYN@ gone.zyn", "@GOTO@ @#NOWHERE"});
  folder.write_lines("t.zyn", failing);
  const piped_run to_file = run_zyntest(
      folder, {"--color=never", "--seed=4", "--set", "GOLD=100", "--replay=Y,2", "--trace=steps.txt", "t.zyn"});
  // A dropped chain and a label that is not found are only warnings, so the status stays 0.
  EXPECT_EQ(to_file.status, 0);
  const std::string traced = folder.read("steps.txt");
  // The step lines quote the script as written, gone.zyn, while the messages name the file in
  // capitals, GONE.ZYN.
  const std::string tail =
      "t.zyn:11: @RUNZYN@ gone.zyn\n"
      "t.zyn:11:   GONE.ZYN not found: dropped\n"
      "t.zyn:12: @GOTO@ @#NOWHERE\n"
      "t.zyn:12:   label \"@#NOWHERE\" not found after 3 restarts: the run ends\n";
  // This guards the subtraction in the next line, which would wrap around if the trace were
  // shorter than the expected tail.
  ASSERT_GE(traced.size(), tail.size());
  EXPECT_EQ(traced.substr(traced.size() - tail.size()), tail) << traced;
  // Only the warnings go to standard error.
  EXPECT_EQ(to_file.errors,
            "zyntest: t.zyn:11: warning: chained script \"GONE.ZYN\" not found: it was dropped\n"
            "zyntest: t.zyn:12: warning: label \"@#NOWHERE\" not found: the run ended there\n");
}

TEST(scripted_runs_e2e, warnings_after_the_run_name_file_and_line) {
  scratch_folder folder;
  folder.write_lines("w.zyn", {"@GOTO@ @#Missing", "@#MISSING ", "@RUNZYN@ gone.zyn", "@MAIL@", "@END@",
                               "@MAILEND@", "@NEWS@", "Still open", "@IF@ GOLD>0 `2Never shown"});
  const piped_run r = run_zyntest(folder, {"--color=never", "--seed=2", "--set", "GOLD=5", "w.zyn"});
  EXPECT_EQ(r.status, 0);
  // The label search ends the run at once: the rest is a second script.
  EXPECT_EQ(r.errors, "zyntest: w.zyn:1: warning: label \"@#MISSING\" not found: the run ended there\n");

  folder.write_lines("w.zyn", {"@RUNZYN@ gone.zyn", "@MAIL@", "@END@", "@MAILEND@", "@NEWS@", "Still open",
                               "@IF@ GOLD>0 `2Never shown"});
  const piped_run rest = run_zyntest(folder, {"--color=never", "--seed=2", "--set", "GOLD=5", "w.zyn"});
  EXPECT_EQ(rest.status, 0);
  EXPECT_EQ(rest.errors,
            "zyntest: w.zyn:1: warning: chained script \"GONE.ZYN\" not found: it was dropped\n"
            "zyntest: w.zyn:3: warning: @END@ did not end the run: a capture was open\n"
            "zyntest: w.zyn:7: warning: the condition holds on the last line, so what follows it never runs\n"
            "zyntest: w.zyn:5: warning: news capture still open at the end of the run\n");
  EXPECT_NE(rest.output.find("normal Exit."), std::string::npos);
}

TEST(scripted_runs_e2e, report_holds_the_run_in_a_fixed_order) {
  scratch_folder folder;
  folder.write_lines("r.zyn", {"@;@@PROGRAM@ TAVERN", "@;@@VERSION@ 1.0", "@;@@VARIABLE1@ Visits", "@GOLD@ +100",
                               "@USER1@ +1", "@VARIABLE2@ =7", "@NEWS@", "Headline", "@NEWSEND@", "@RANDOM@ 2",
                               "@##1", "@##2", "@GOTO@ @#GONE"});
  const piped_run r =
      run_zyntest(folder, {"--color=never", "--seed=9", "--set", "GOLD=10,MARRIED=true", "--report=out.json", "r.zyn"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // ordered_json keeps the keys as they stand in the file. The plain json type would sort them by
  // name, and the comparison of their order below would mean nothing.
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(folder.read("out.json"));
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"program", "version", "script", "seed", "seed_given", "replay",
                                            "decisions", "decisions_total", "ended", "exit_status", "message",
                                            "end_reason", "header", "total_lines", "code_lines", "programs_run",
                                            "attributes", "user_variables", "script_variables", "flags", "events",
                                            "capture", "warnings"}));
  EXPECT_EQ(report["script"], "r.zyn");
  EXPECT_EQ(report["seed"], 9);
  EXPECT_EQ(report["seed_given"], true);
  EXPECT_EQ(report["ended"], "summary");
  EXPECT_EQ(report["end_reason"], "normal Exit.");
  EXPECT_EQ(report["total_lines"], 13);
  EXPECT_EQ(report["header"]["program"], "TAVERN");
  EXPECT_EQ(report["header"]["version"], "1.0");
  // The count must be asserted before the index is used: the report is const, and nlohmann's const
  // operator[] does not check the bounds of an array.
  ASSERT_EQ(report["decisions"].size(), 1u);
  EXPECT_EQ(report["decisions"][0]["what"], "@RANDOM@");
  EXPECT_EQ(report["decisions"][0]["line"], 10);
  // With a single decision the replay list is that one answer, without a comma.
  EXPECT_EQ(report["replay"], report["decisions"][0]["answer"]);
  bool gold_seen = false;
  for (const auto& attribute : report["attributes"]) {
    if (attribute["name"] != "Gold in Hand") continue;
    gold_seen = true;
    EXPECT_EQ(attribute["old"], 10);
    EXPECT_EQ(attribute["new"], 110);
    EXPECT_EQ(attribute["difference"], 100);
    EXPECT_EQ(attribute["changed"], true);
  }
  EXPECT_TRUE(gold_seen);
  EXPECT_EQ(report["user_variables"][0]["name"], "Visits");
  EXPECT_EQ(report["script_variables"][1], 7);
  EXPECT_EQ(report["flags"]["MARRIED"]["old"], true);
  EXPECT_EQ(report["capture"]["file"], "r.LOG");
  // The count in the report must agree with the size of the file that the capture really left in
  // the folder.
  EXPECT_EQ(report["capture"]["bytes"], folder.read("r.LOG").size());
  ASSERT_EQ(report["warnings"].size(), 1u);
  EXPECT_EQ(report["warnings"][0]["line"], 13);

  // Two runs of the same seed and choices give the same report, byte for byte.
  const std::string first = folder.read("out.json");
  // This run writes over out.json, which is why the first report was read into a string
  // beforehand. Here r.LOG already exists, and that must not change the report either.
  run_zyntest(folder, {"--color=never", "--seed=9", "--set", "GOLD=10,MARRIED=true", "--report=out.json", "r.zyn"});
  EXPECT_EQ(folder.read("out.json"), first);
}

TEST(scripted_runs_e2e, report_is_written_after_a_runtime_error_and_after_ctrl_c) {
  scratch_folder folder;
  folder.write_lines("e.zyn", {"@GOLD@ +1", "@NEWS@", "Headline", "@NEWSEND@"});
  // The news capture of e.zyn goes to e.LOG. A directory of that name cannot be opened for
  // writing, so the run fails, even for root, whom file permissions would not stop.
  ASSERT_EQ(mkdir((folder.path + "/e.LOG").c_str(), 0755), 0);
  const piped_run failed = run_zyntest(folder, {"--color=never", "--seed=1", "--report=e.json", "e.zyn"});
  EXPECT_EQ(failed.status, 2);
  const nlohmann::json error_report = nlohmann::json::parse(folder.read("e.json"));
  EXPECT_EQ(error_report["ended"], "runtime error");
  EXPECT_EQ(error_report["exit_status"], 2);
  // The message as standard error had it, headed by the program's name.
  EXPECT_EQ(error_report["message"].get<std::string>().rfind("zyntest: Runtime error ", 0), 0u)
      << error_report["message"];
  // The report holds the message without its closing line feed, so one is added before comparing.
  EXPECT_EQ(error_report["message"].get<std::string>() + "\n", failed.errors);

  // A run that never waits, ended by Ctrl-C (SIGINT): the report first, then the signal.
  folder.write_lines("loop.zyn", {"@#LOOP", "@GOLD@ +1", "@GOTO@ @#LOOP"});
  // The wrapper sends SIGINT after one second. With --preserve-status, timeout passes on the
  // status of the run, 128 + 2 = 130, where it would otherwise give its own 124.
  const piped_run interrupted = run_zyntest(
      folder, {"--color=never", "--seed=1", "--report=loop.json", "loop.zyn"}, "", "timeout --preserve-status -s INT 1");
  EXPECT_EQ(interrupted.status, 128 + SIGINT);
  const nlohmann::json signal_report = nlohmann::json::parse(folder.read("loop.json"));
  EXPECT_EQ(signal_report["ended"], "signal");
  EXPECT_EQ(signal_report["exit_status"], 128 + SIGINT);
  EXPECT_EQ(signal_report["message"], "ended by signal: Interrupt");
}

TEST(scripted_runs_e2e, a_seeded_run_rolls_doubles_as_an_unseeded_one_does) {
  scratch_folder folder;
  // Two draws with nothing between them re-seed from the same time of day;
  // a question between them moves the virtual clock on by a second.
  folder.write_lines("dice.zyn", {"@RANDOMU1@ 1000", "@RANDOMU1@ 1000", "@YESNO@", "@##Y", "@RANDOMU1@ 1000"});
  int differed_after_question = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    // The x answers the first pause and the y the question; the closing pauses meet the end of the
    // input, which is no error.
    const piped_run r = run_zyntest(folder, {"--color=never", "--seed=" + std::to_string(seed),
                                                  "--report=d.json", "dice.zyn"},
                                         "xy");
    ASSERT_EQ(r.status, 0) << r.errors;
    const nlohmann::json report = nlohmann::json::parse(folder.read("d.json"));
    // The decisions are the two draws, the question and the last draw, in that order. This is why
    // the comparisons below use the indexes 0, 1 and 3.
    ASSERT_EQ(report["decisions"].size(), 4u);
    EXPECT_EQ(report["decisions"][0]["answer"], report["decisions"][1]["answer"]) << seed;
    if (report["decisions"][3]["answer"] != report["decisions"][1]["answer"]) ++differed_after_question;
  }
  // Two different draws from 1 to 1000 can still agree by chance, so a few equal pairs among the
  // 20 seeds are allowed. If the question did not move the clock, the count would stay near 0.
  EXPECT_GT(differed_after_question, 15);
}

TEST(scripted_runs_e2e, the_prompt_is_shown_again_after_ctrl_z_and_fg) {
  scratch_folder folder;
  folder.write_lines("q.zyn", {"@YESNO@", "@##Y", "`2Answered."});
  term_session t;
  term_options options;
  options.working_dir = folder.path;
  ASSERT_TRUE(term_start(t, ZYNTEST_BIN, {"--no-delay", "--seed=1", "q.zyn"}, options));
  // Each key is sent only after its prompt has appeared, so no key can be taken by an earlier
  // wait.
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_send(t, "x");
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  const std::size_t shown_before = term_output(t).size();
  // This is the byte that Ctrl-Z sends.
  term_send(t, "\x1a");
  // The program must really have stopped before it is continued. A continue that came too early
  // would be lost on a running program, which would then stop with nothing to wake it.
  ASSERT_TRUE(term_wait_stopped(t));
  term_continue(t);
  // Once the program has the terminal back in raw mode, a single key reaches it without Enter,
  // which the y below depends on.
  ASSERT_TRUE(term_wait_raw(t, true));
  // The prompt comes to stand twice on the screen: as it was and shown again.
  auto shown_twice = [&t] {
    const std::string screen = term_screen_text(t);
    const std::size_t first = screen.find("[Y/n]");
    return first != std::string::npos && screen.find("[Y/n]", first + 1) != std::string::npos;
  };
  // The redraw may take a moment, so the screen is read in steps of 20 ms for up to about five
  // seconds, stopping as soon as the prompt stands there twice.
  for (int waited = 0; waited < 5000 && !shown_twice(); waited += 20) term_pump(t, 20);
  EXPECT_TRUE(shown_twice()) << term_screen_text(t);
  EXPECT_GT(term_output(t).size(), shown_before);
  term_send(t, "y");
  ASSERT_TRUE(term_wait_for_text(t, "Answered."));
  // The two spaces answer the closing pauses; without them the program would wait and never exit.
  term_send(t, "  ");
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
}

// A run of many decisions keeps a byte or two for each, and its report lists
// only the first of them one by one (the replay list and the count hold
// them all): the peak memory of a run of 100,000 answers is that of a run of
// 500, with a report and without.
TEST(scripted_runs_e2e, many_decisions_keep_the_memory_flat) {
  scratch_folder folder;
  // Either answer leads back to the question, so the script never ends by itself. The run lasts as
  // long as there are keys, and their number sets the number of decisions.
  folder.write_lines("loop.zyn", {"@#L", "@YESNO@", "@##Y", "@GOTO@ @#L", "@##N", "@GOTO@ @#L"});
  // Each pair gives two answers, so 250 pairs make 500 decisions and 50000 pairs make 100,000.
  const auto answers = [](int pairs) {
    std::string keys = "x";  // the pause before the run
    for (int k = 0; k < pairs; ++k) keys += "yn";
    return keys;
  };
  for (const bool report : {false, true}) {
    std::vector<std::string> args = {"--color=never", "--seed=1", "loop.zyn"};
    if (report) args.insert(args.begin(), "--report=out.json");
    // Under AddressSanitizer the memory freed is held back for a while: not here.
    const std::string wrapper = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" timeout 60";
    // Both runs take the same arguments, so what the program needs just to start cancels out in
    // the difference taken below. Any ASAN_OPTIONS already set are kept in the wrapper, with the
    // new one added after a colon.
    const piped_run few = run_zyntest(folder, args, answers(250), wrapper);
    const piped_run many = run_zyntest(folder, args, answers(50000), wrapper);
    // Status 1 is the expected end here, since the input runs out at the question.
    EXPECT_EQ(many.status, 1) << many.errors;
    EXPECT_NE(many.errors.find("input ended at a question"), std::string::npos) << many.errors;
    // The limit of 8 MB over 99,500 more answers comes to about 84 bytes each. A byte or two per
    // answer stays far below it, while a full record kept for each would go over.
    EXPECT_LT(many.max_rss_kb - few.max_rss_kb, 8 * 1024) << "report " << report << ": " << few.max_rss_kb << " KB, then "
                                                           << many.max_rss_kb << " KB";
    if (!report) continue;
    // Both runs write out.json, so it now holds the report of the longer one, which ran last.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(folder.read("out.json"));
    EXPECT_EQ(json["decisions"].size(), 1000u);
    EXPECT_EQ(json["decisions_total"], 100000);
    // The keys alternate y and n from index 0, so odd indexes hold N; index 999 is the last
    // decision listed.
    EXPECT_EQ(json["decisions"][999]["answer"], "N");
    // The list has 100,000 letters and 99,999 commas between them, 199,999 characters in all, so
    // it is not cut short as the listed decisions are.
    EXPECT_EQ(json["replay"].get<std::string>().size(), 2u * 100000 - 1);
  }
}
