// What both programs print about a script, a path or an option value never
// reaches the terminal as a control code: the option errors of every option,
// runtime errors naming a path, the end-of-run warnings, the trace, the seed
// hint, --check's diagnostics and --explore's report. Each probe quotes ESC,
// BEL and C1 bytes (CSI 0x9b, OSC 0x9d, ST 0x9c); in a UTF-8 locale they show
// as their code page 437 glyphs, in the C locale as "?".
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// A title change (OSC 0;T BEL) and a screen clear and title change made of C1 bytes.
const std::string title_change = "1\x1b]0;T\x07";
const std::string c1_controls = "\x9b" "2J\x9d" "0;T\x9c";

// How each locale shows them.
struct locale_view {
  const char* name;
  const char* env;
  bool utf8;
  std::string title_change;
  std::string c1_controls;
};
const locale_view locales[] = {
    {"utf8", "LC_ALL=C.UTF-8", true, "1\xe2\x86\x90]0;T\xe2\x80\xa2", "\xc2\xa2" "2J\xc2\xa5" "0;T\xc2\xa3"},
    {"c", "LC_ALL=C", false, "1?]0;T?", "?2J?0;T?"},
};

// The first byte of the text that a terminal could take as a control code (a
// C0 byte other than the line feed, DEL, a byte of no shown UTF-8 character in
// a UTF-8 locale, any byte outside ASCII elsewhere), described; "" when none.
std::string first_control(std::string_view text, bool utf8) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\n' || (byte >= 32 && byte < 127)) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (utf8 && byte >= 0xC2 && byte <= 0xF4) {
      length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      code = byte & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
      for (std::size_t i = 1; i < length; ++i) {
        const auto next = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
        if ((next & 0xC0u) != 0x80u) length = 0;
        code = (code << 6) | (next & 0x3Fu);
        if (length == 0) break;
      }
    }
    if (length == 0 || code < 0xA0) {
      return "byte " + std::to_string(byte) + " at " + std::to_string(at) + " in: " + std::string(text);
    }
    at += length;
  }
  return "";
}

// zyntest or tintview run in the folder, piped, in the locale.
piped_run run_in(const scratch_folder& folder, const locale_view& locale, const std::string& program,
                 const std::vector<std::string>& args) {
  return run_with_keys(folder, program, args, "", std::string("env ") + locale.env + " timeout 20");
}

struct option_case {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // "{T}" stands for the title change, "{C}" for the C1 bytes
};

// The argument with its marks replaced by the bytes (raw) or by what the locale shows of them.
std::string filled(std::string arg, const locale_view& locale, bool raw) {
  for (std::size_t at; (at = arg.find("{T}")) != std::string::npos;) {
    arg.replace(at, 3, raw ? title_change : locale.title_change);
  }
  for (std::size_t at; (at = arg.find("{C}")) != std::string::npos;) {
    arg.replace(at, 3, raw ? c1_controls : locale.c1_controls);
  }
  return arg;
}

// The part of the arguments the message quotes: the first argument holding a
// mark, from the mark on.
std::string quoted_part(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (const std::size_t mark = arg.find('{'); mark != std::string::npos) return arg.substr(mark, 3);
  }
  return "";
}

// Every option of both programs with a value that quotes the bytes, and the
// options without a value given one; each is refused with status 2 and a
// message that shows what was typed.
const option_case option_cases[] = {
    {"color", ZYNTEST_BIN, {"--color={T}", "x.zyn"}},
    {"seed", ZYNTEST_BIN, {"--seed={T}", "x.zyn"}},
    {"set_value", ZYNTEST_BIN, {"--set", "GOLD={T}", "x.zyn"}},
    {"set_name", ZYNTEST_BIN, {"--set", "{T}=1", "x.zyn"}},
    {"set_list", ZYNTEST_BIN, {"--set={C}", "x.zyn"}},
    {"explore", ZYNTEST_BIN, {"--explore={T}", "x.zyn"}},
    {"seeds", ZYNTEST_BIN, {"--explore", "--seeds={C}", "x.zyn"}},
    {"max_steps", ZYNTEST_BIN, {"--explore", "--max-steps={T}", "x.zyn"}},
    {"unknown_long", ZYNTEST_BIN, {"--{C}", "x.zyn"}},
    {"no_delay_value", ZYNTEST_BIN, {"--no-delay={T}", "x.zyn"}},
    {"help_value", ZYNTEST_BIN, {"--help={T}"}},
    {"version_value", ZYNTEST_BIN, {"--version={C}"}},
    {"tintview_color", TINTVIEW_BIN, {"--color={C}", "x.txt"}},
    {"tintview_unknown", TINTVIEW_BIN, {"--{T}", "x.txt"}},
    {"tintview_no_delay_value", TINTVIEW_BIN, {"--no-delay={C}", "x.txt"}},
};

}  // namespace

TEST(terminal_safe_e2e, option_errors_show_the_typed_bytes_as_glyphs) {
  scratch_folder folder;
  folder.write("x.zyn", "`2hi\r\n");
  for (const locale_view& locale : locales) {
    for (const option_case& c : option_cases) {
      std::vector<std::string> args;
      for (const std::string& arg : c.args) args.push_back(filled(arg, locale, true));
      const piped_run run = run_in(folder, locale, c.program, args);
      const std::string where = std::string(c.name) + " in " + locale.name + ": " + run.errors;
      EXPECT_EQ(run.status, 2) << where;
      EXPECT_EQ(first_control(run.errors, locale.utf8), "") << where;
      EXPECT_NE(run.errors.find(filled(quoted_part(c.args), locale, false)), std::string::npos) << where;
    }
    // An option that takes no value is named without the value given to it.
    for (const std::string option : {"check", "warnings-as-errors"}) {
      const piped_run run = run_in(folder, locale, ZYNTEST_BIN, {"--" + option + "=" + title_change, "x.zyn"});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')),
                "zyntest: option '--" + option + "' doesn't allow an argument");
    }
    // A short option is named by its one byte.
    const piped_run run = run_in(folder, locale, ZYNTEST_BIN, {"-\x9b", "x.zyn"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(locale.utf8 ? "'-\xc2\xa2'" : "'-?'"), std::string::npos) << run.errors;
  }
}

namespace {

// The text without its SGR sequences (ESC [ digits and semicolons m), which
// colour the output of --check on purpose.
std::string without_colours(std::string text) {
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\x1b[", from)) != std::string::npos;) {
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') {
      from = at + 1;  // no SGR sequence: left for the check to find
      continue;
    }
    text.erase(at, end + 1 - at);
  }
  return text;
}

// The bytes a shell makes of the word (as printed for pasting), through eval.
std::string word_in_bash(const scratch_folder& folder, const std::string& word) {
  folder.write("word", word);
  return run_in_folder(folder, "bash -c 'eval \"printf %s $(cat word)\"'").output;
}

// A script named with a line feed and C1 bytes, whose lines quote C1 bytes,
// ending at a label search that finds nothing.
const std::string hostile_name = "a\n" + c1_controls + ".zyn";
const std::string hostile_script = "`2hi" + c1_controls + "\r\n@GOTO@ @#NO" + c1_controls + "\r\n";

std::string shown_name(const locale_view& locale) {
  return (locale.utf8 ? "a\xe2\x97\x99" : "a?") + locale.c1_controls + ".zyn";
}

}  // namespace

// The trace, the end-of-run warning and the seed hint of a run: each names
// the script and quotes its lines as the terminal shows them; the hint's
// command, pasted into a shell, names the real file.
TEST(terminal_safe_e2e, trace_warnings_and_seed_hint_show_script_bytes_as_glyphs) {
  scratch_folder folder;
  folder.write(hostile_name, hostile_script);
  for (const locale_view& locale : locales) {
    const piped_run run = run_in(folder, locale, ZYNTEST_BIN, {"--no-delay", "--trace", hostile_name});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(first_control(run.errors, locale.utf8), "") << locale.name;
    const std::string name = shown_name(locale);
    EXPECT_NE(run.errors.find(name + ":1: `2hi" + locale.c1_controls + "\n"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(name + ":2: warning: label \"@#NO" + locale.c1_controls + "\" not found"),
              std::string::npos)
        << run.errors;
    // The command stands on the lines below the hint, the script's word last.
    std::size_t at = run.errors.find("repeat this run exactly with:\n");
    ASSERT_NE(at, std::string::npos) << run.errors;
    std::string last_line;
    for (at = run.errors.find('\n', at) + 1; run.errors.compare(at, 2, "  ") == 0; at = run.errors.find('\n', at) + 1) {
      last_line = run.errors.substr(at, run.errors.find('\n', at) - at);
    }
    EXPECT_EQ(word_in_bash(folder, last_line.substr(last_line.rfind(' ') + 1)), hostile_name) << last_line;
  }
}

// A runtime error names its path, and a replay entry that does not fit is
// quoted, as the terminal shows them.
TEST(terminal_safe_e2e, runtime_errors_show_the_path_and_the_entry_as_glyphs) {
  scratch_folder folder;
  folder.write("q.zyn", "@YESNO@\r\n");
  for (const locale_view& locale : locales) {
    const piped_run traced = run_in(folder, locale, ZYNTEST_BIN, {"--trace=" + c1_controls + "/x", "q.zyn"});
    EXPECT_EQ(traced.status, 2);
    EXPECT_EQ(first_control(traced.errors, locale.utf8), "") << locale.name;
    EXPECT_NE(traced.errors.find("cannot create \"" + locale.c1_controls + "/x\""), std::string::npos) << traced.errors;

    const piped_run replayed = run_in(folder, locale, ZYNTEST_BIN, {"--replay=" + title_change, "q.zyn"});
    EXPECT_EQ(replayed.status, 2);
    EXPECT_EQ(first_control(replayed.errors, locale.utf8), "") << locale.name;
    EXPECT_NE(replayed.errors.find("replay entry 1 \"" + locale.title_change + "\" does not fit"), std::string::npos)
        << replayed.errors;

    // tintview's page names the file it cannot show, and a page that would
    // overwrite the file, each as the terminal shows it, once.
    const std::string file = std::string(locale.name) + c1_controls + ".txt";
    const piped_run missing = run_in(folder, locale, TINTVIEW_BIN, {"--html", file});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.errors, std::string("tintview: ") + locale.name + locale.c1_controls + ".txt: No such file or directory\n");
    folder.write(file, "`2hi\r\n");
    const piped_run itself = run_in(folder, locale, TINTVIEW_BIN, {"--html=" + file, file});
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.errors, std::string("tintview: ") + locale.name + locale.c1_controls + ".txt is the file to show; the page would overwrite it\n");
  }
}

// --check's diagnostics and source lines, and --explore's report: the script's
// name and lines as the terminal shows them; colours are the only escapes.
TEST(terminal_safe_e2e, check_and_explore_show_script_bytes_as_glyphs) {
  scratch_folder folder;
  folder.write(hostile_name, hostile_script);
  for (const locale_view& locale : locales) {
    const std::string name = shown_name(locale);
    const piped_run check = run_in(folder, locale, ZYNTEST_BIN, {"--check", "--color=always", hostile_name});
    EXPECT_EQ(check.status, 1) << check.errors;
    const std::string plain = without_colours(check.output);
    EXPECT_EQ(first_control(plain, locale.utf8), "") << locale.name;
    // The caret stands at the label, each byte of it one glyph wide.
    EXPECT_NE(plain.find(name + ":2:8: error: no line is \"@#NO" + locale.c1_controls + "\""), std::string::npos)
        << plain;
    EXPECT_NE(plain.find("\n@GOTO@ @#NO" + locale.c1_controls + "\n       ^~~~~"), std::string::npos) << plain;

    // The listing of every line, where the script's own text stands, is behind --verbose.
    const piped_run explore =
        run_in(folder, locale, ZYNTEST_BIN, {"--explore", "--verbose", "--seeds=1-2", hostile_name});
    EXPECT_EQ(explore.status, 1) << explore.errors;
    EXPECT_EQ(first_control(explore.output, locale.utf8), "") << locale.name;
    EXPECT_NE(explore.output.find("Exploration of " + name + ": "), std::string::npos) << explore.output;
    EXPECT_NE(explore.output.find("  `2hi" + locale.c1_controls + "\n"), std::string::npos) << explore.output;
    EXPECT_NE(explore.output.find(name + ":2: label \"@#NO" + locale.c1_controls + "\" not found"), std::string::npos)
        << explore.output;
  }
}
