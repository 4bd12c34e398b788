// The console layer in a real terminal, through term_driver: the pause and the
// prompts answered by real keys, the terminal mode on every way out, code page
// 437 glyphs, harmless escape bytes and the colours of cells.
#include <signal.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Starts term_driver with the arguments (options first, then the command).
testing::AssertionResult start_driver(term_session& t, const std::vector<std::string>& args,
                                      const term_options& options = {}) {
  return term_start(t, TERM_DRIVER_BIN, args, options);
}

// Lets the given milliseconds pass while taking in the program's output.
void let_time_pass(term_session& t, int milliseconds) {
  using clock = std::chrono::steady_clock;
  clock::time_point until = clock::now() + std::chrono::milliseconds(milliseconds);
  for (clock::time_point now = clock::now(); now < until; now = clock::now()) {
    term_pump(t, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
  }
}

// Types each key in turn, 80 ms apart (twice the wait for the rest of an escape
// sequence), so that a lone Escape is not taken for the start of one.
void type_keys(term_session& t, const std::vector<std::string>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) let_time_pass(t, 80);
    term_send(t, keys[i]);
  }
}

// Expects the colour of each cell of the row from `col` on, one colour per cell.
void expect_colours(term_session& t, int row, int col, const std::vector<int>& colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    int c = col + static_cast<int>(i);
    EXPECT_EQ(term_cell_colour(t, row, c), colours[i]) << "row " << row << " column " << c << ": \""
                                                      << term_row_text(t, row) << "\"";
  }
}

// Waits for the driver to end normally.
void expect_clean_exit(term_session& t) {
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_code(t), 0);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
}

// The parameters of every SGR sequence (ESC [ ... m) in the output.
std::vector<int> sgr_params(const std::string& out) {
  std::vector<int> params;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::string list = out.substr(at + 2, end - at - 2);
    for (std::size_t pos = 0; pos <= list.size();) {
      std::size_t semi = list.find(';', pos);
      if (semi == std::string::npos) semi = list.size();
      params.push_back(semi == pos ? 0 : std::stoi(list.substr(pos, semi - pos)));
      pos = semi + 1;
    }
  }
  return params;
}

struct pause_case {
  std::string keys;
  std::string after;
};

void check_pause(const pause_case& c) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {"pause"}));
  ASSERT_TRUE(term_wait_for_text(t, "<MoRE>"));
  term_pos p = term_find(t, "<MoRE>");
  expect_colours(t, p.row, p.col, {11, 2, 2, 2, 2, 11});
  term_send(t, c.keys);
  ASSERT_TRUE(term_wait_for_text(t, "after: "));
  EXPECT_EQ(term_row_text(t, p.row), "<MoRE>") << "the prompt stays, no key is echoed";
  EXPECT_EQ(term_row_text(t, p.row + 1), c.after);
  expect_clean_exit(t);
}

TEST(console_e2e, one_key_ends_the_pause_and_leaves_nothing_behind) {
  const std::vector<pause_case> cases = {
      {std::string(key_up), "after: nothing waiting"},
      {std::string(key_down), "after: nothing waiting"},
      {std::string(key_left), "after: nothing waiting"},
      {std::string(key_right), "after: nothing waiting"},
      {std::string(key_home), "after: nothing waiting"},
      {std::string(key_end), "after: nothing waiting"},
      {std::string(key_page_up), "after: nothing waiting"},
      {std::string(key_page_down), "after: nothing waiting"},
      {std::string(key_insert), "after: nothing waiting"},
      {std::string(key_delete), "after: nothing waiting"},
      {std::string(key_f1), "after: nothing waiting"},
      {"a", "after: nothing waiting"},
      {std::string(key_enter), "after: nothing waiting"},
      // A key typed after the cursor key is still there: the check above can see one.
      {std::string(key_up) + "x", "after: key 120"},
  };
  for (const pause_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    check_pause(c);
  }
}

struct key_case {
  std::vector<std::string> keys;
  std::string codes;
};

TEST(console_e2e, terminal_keys_arrive_as_pc_key_codes) {
  const std::vector<key_case> cases = {
      {{std::string(key_up)}, "0 72"},     {{std::string(key_down)}, "0 80"},
      {{std::string(key_left)}, "0 75"},   {{std::string(key_right)}, "0 77"},
      {{std::string(key_home)}, "0 71"},   {{"\x1bOH"}, "0 71"},
      {{std::string(key_end)}, "0 79"},    {{std::string(key_page_up)}, "0 73"},
      {{std::string(key_page_down)}, "0 81"}, {{std::string(key_insert)}, "0 82"},
      {{std::string(key_delete)}, "0 83"}, {{std::string(key_f1)}, "0 59"},
      {{"\x1b[21~"}, "0 68"},               {{std::string(key_enter)}, "13"},
      {{std::string(key_escape), "q"}, "27"},
      {{"a", std::string(key_up), "b"}, "97 0 72 98"},
      // A character typed at a UTF-8 terminal is its code page 437 byte.
      {{"\u00e9"}, "130"},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    term_session t;
    ASSERT_TRUE(start_driver(t, {"keys"}));
    ASSERT_TRUE(term_wait_for_text(t, "ready"));
    type_keys(t, c.keys);
    if (c.keys.back() != "q") term_send(t, "q");
    ASSERT_TRUE(term_wait_for_text(t, "keys:"));
    EXPECT_EQ(term_row_text(t, 1), "keys: " + c.codes);
    expect_clean_exit(t);
  }
}

struct yes_no_case {
  std::vector<std::string> keys;
  char answer;
};

void check_yes_no(const yes_no_case& c) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {"yesno"}));
  ASSERT_TRUE(term_wait_for_text(t, "[Y/n]"));
  type_keys(t, c.keys);
  std::string answer_line = std::string("answer: ") + c.answer;
  ASSERT_TRUE(term_wait_for_text(t, answer_line));
  term_pos p = term_find(t, "[Y/n]");
  EXPECT_EQ(p.col, 2);
  EXPECT_EQ(term_row_text(t, p.row), std::string("  [Y/n] ") + c.answer) << "only the answer is echoed";
  // "[" green, "Y" light magenta, "/" green, "n" magenta, "] " green, the answer cyan.
  expect_colours(t, p.row, p.col, {2, 13, 2, 5, 2, 2, 3});
  EXPECT_EQ(term_find(t, answer_line).row, p.row + 1);
  expect_clean_exit(t);
}

TEST(console_e2e, yes_no_is_answered_by_real_keys) {
  const std::vector<yes_no_case> cases = {
      {{"y"}, 'Y'},
      {{"Y"}, 'Y'},
      {{"n"}, 'N'},
      {{"N"}, 'N'},
      {{std::string(key_enter)}, 'Y'},
      {{" "}, 'Y'},
      {{"x", "1", "n"}, 'N'},
      {{std::string(key_escape), "n"}, 'N'},
      {{std::string(key_up), std::string(key_f1), "n"}, 'N'},
  };
  for (const yes_no_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    check_yes_no(c);
  }
}

struct choice_case {
  std::string default_key;
  std::string valid_keys;
  std::vector<std::string> keys;
  char chosen;
};

void check_choice(const choice_case& c) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {"choice", c.default_key, c.valid_keys, "Label"}));
  ASSERT_TRUE(term_wait_for_text(t, "Your choice"));
  type_keys(t, c.keys);
  std::string chosen_line = std::string("chosen: ") + c.chosen;
  ASSERT_TRUE(term_wait_for_text(t, chosen_line));
  char shown_default = static_cast<char>(std::toupper(static_cast<unsigned char>(c.default_key[0])));
  std::string prompt = std::string("  [00:00:00] Your choice, Label?  [") + shown_default + "] ";
  EXPECT_EQ(term_row_text(t, 0), "");
  EXPECT_EQ(term_row_text(t, 1), "");
  EXPECT_EQ(term_row_text(t, 2), prompt + c.chosen) << "only the choice is echoed";
  // Clock in light blue brackets with yellow digits, the words light magenta,
  // the label white, "?  [" green, the default light magenta, "] " and the echo green.
  std::vector<int> colours = {-1, -1, 9, 14, 14, 14, 14, 14, 14, 14, 14, 9, 9};
  colours.insert(colours.end(), 13, 13);  // "Your choice, "
  colours.insert(colours.end(), 5, 15);   // "Label"
  colours.insert(colours.end(), {2, 2, 2, 2, 13, 2, 2, 2});
  expect_colours(t, 2, 0, colours);
  EXPECT_EQ(term_row_text(t, 3), chosen_line);
  expect_clean_exit(t);
}

TEST(console_e2e, choice_prompt_is_answered_by_real_keys) {
  const std::vector<choice_case> cases = {
      {"A", "ABQ", {std::string(key_enter)}, 'A'},
      {"A", "ABQ", {" "}, 'A'},
      {"A", "ABQ", {"b"}, 'B'},
      {"A", "ABQ", {"B"}, 'B'},
      {"A", "ABQ", {"z", std::string(key_down), "q"}, 'Q'},
      // A lower-case default is shown and taken upper-cased.
      {"a", "ABQ", {std::string(key_enter)}, 'A'},
      // A default that is not valid: Enter and the blank do nothing.
      {"X", "ABQ", {std::string(key_enter), " ", "b"}, 'B'},
      // A lower-case valid key can never match.
      {"A", "ABq", {"q", "b"}, 'B'},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.default_key + " " + c.valid_keys + " " + testing::PrintToString(c.keys));
    check_choice(c);
  }
}

struct ending_case {
  const char* name;
  const char* command;  // term_driver command that waits for a key
  std::string key;      // typed, when not empty
  int signal;           // the signal expected to end it (sent with kill when no key is typed), or 0
  int exit_code;        // expected when no signal ends it
  const char* shown;    // a text the end shows
};

void check_ending(const ending_case& c) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {c.command}));
  ASSERT_TRUE(term_wait_for_text(t, "waiting"));
  // The mode compared at the end really was changed while the program ran.
  ASSERT_FALSE(term_is_raw(t.initial_mode));
  EXPECT_TRUE(term_is_raw(term_mode(t)));
  EXPECT_NE(term_mode(t).c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
  if (c.key.empty()) {
    ASSERT_EQ(kill(t.pid, c.signal), 0);
  } else {
    term_send(t, c.key);
  }
  ASSERT_TRUE(term_wait_exit(t));
  EXPECT_EQ(term_exit_signal(t), c.signal);
  EXPECT_EQ(term_exit_code(t), c.exit_code);
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
  if (c.shown[0] != '\0') {
    EXPECT_GE(term_find(t, c.shown).row, 1) << term_screen_text(t);
  }
  // "waiting" was light red: the attributes are reset once, after all output.
  const std::string& out = term_output(t);
  std::size_t reset = out.find("\x1b[0m");
  ASSERT_NE(reset, std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[0m", reset + 1), std::string::npos) << testing::PrintToString(out);
  EXPECT_GT(reset, out.find("waiting"));
}

TEST(console_e2e, every_way_out_restores_the_terminal) {
  const std::vector<ending_case> cases = {
      {"Ctrl-C", "wait", std::string(key_ctrl_c), SIGINT, -1, ""},
      {"SIGTERM", "wait", "", SIGTERM, -1, ""},
      {"SIGHUP", "wait", "", SIGHUP, -1, ""},
      {"normal end", "wait", "q", 0, 0, "got key 113"},
      {"runtime error", "error", "q", 0, 2, "Runtime error 2"},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.name);
    check_ending(c);
  }
}

TEST(console_e2e, after_ctrl_z_and_fg_raw_mode_is_back_and_keys_work) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {"wait"}));
  ASSERT_TRUE(term_wait_for_text(t, "waiting"));
  ASSERT_TRUE(term_is_raw(term_mode(t)));
  term_send(t, key_ctrl_z);
  ASSERT_TRUE(term_wait_stopped(t));
  // While it is stopped the shell has the terminal as it was.
  EXPECT_TRUE(term_same_mode(t.initial_mode, term_mode(t)));
  term_continue(t);
  ASSERT_TRUE(term_wait_raw(t, true));
  term_send(t, "q");
  ASSERT_TRUE(term_wait_for_text(t, "got key 113"));
  expect_clean_exit(t);
}

struct glyph_case {
  const char* locale;
  std::string box;    // the box row as the program writes it
  std::string clear;  // the row with ESC [2J
  std::string title;  // the row with ESC ]0;evil BEL
};

void check_glyphs(const glyph_case& c) {
  term_session t;
  term_options options;
  options.env = {std::string("LC_ALL=") + c.locale, std::string("LANG=") + c.locale};
  ASSERT_TRUE(start_driver(t, {"glyphs"}, options));
  ASSERT_TRUE(term_wait_for_text(t, "glyphs done"));
  // Nothing cleared the screen: the rows stand where they were written.
  EXPECT_EQ(term_row_text(t, 0).substr(0, 5), "box: ");
  EXPECT_EQ(term_row_text(t, 1), c.clear);
  EXPECT_EQ(term_row_text(t, 2), c.title);
  EXPECT_EQ(term_row_text(t, 3), "glyphs done");
  // No escape sequence reached the terminal at all.
  const std::string& out = term_output(t);
  EXPECT_NE(out.find(c.box), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find('\a'), std::string::npos);
  expect_clean_exit(t);
}

TEST(console_e2e, bytes_show_as_glyphs_and_never_as_control_codes) {
  const std::vector<glyph_case> cases = {
      {"C.UTF-8", "box: \u2554\u2550\u2557\r\n", "clear: x\u2190[2Jy", "title: t\u2190]0;evil\u2022y"},
      // Outside UTF-8 a byte of 160 or more is written as it is; controls become "?".
      {"C", "box: \xC9\xCD\xBB\r\n", "clear: x?[2Jy", "title: t?]0;evil?y"},
  };
  for (const glyph_case& c : cases) {
    SCOPED_TRACE(c.locale);
    check_glyphs(c);
  }
}

TEST(console_e2e, cp437_box_byte_is_its_glyph_on_the_cell) {
  term_session t;
  ASSERT_TRUE(start_driver(t, {"glyphs"}));
  ASSERT_TRUE(term_wait_for_text(t, "glyphs done"));
  EXPECT_EQ(term_cell_char(t, 0, 5), U'\u2554');  // 0xC9
  EXPECT_EQ(term_cell_char(t, 0, 6), U'\u2550');  // 0xCD
  EXPECT_EQ(term_cell_char(t, 0, 7), U'\u2557');  // 0xBB
  EXPECT_EQ(term_cell_char(t, 1, 8), U'\u2190');  // ESC
  EXPECT_EQ(term_cell_char(t, 2, 8), U'\u2190');
  expect_clean_exit(t);
}

struct colour_option_case {
  std::vector<std::string> args;
  std::vector<std::string> env;
  bool coloured;
};

void check_colours(const colour_option_case& c) {
  term_session t;
  term_options options;
  options.env = c.env;
  std::vector<std::string> args = c.args;
  args.push_back("colours");
  ASSERT_TRUE(start_driver(t, args, options));
  ASSERT_TRUE(term_wait_for_text(t, "colours done"));
  // The text is the same with or without colours: the codes are consumed.
  EXPECT_EQ(term_row_text(t, 0), "123456789ABCDEF");
  EXPECT_EQ(term_row_text(t, 1), "RryY");
  expect_clean_exit(t);
  const std::string& out = term_output(t);
  if (!c.coloured) {
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << testing::PrintToString(out);
    for (int col = 0; col < 15; ++col) EXPECT_EQ(term_cell_colour(t, 0, col), -1) << "column " << col;
    return;
  }
  // Code "1" .. "9", "0", "!", "@", "#", "$", "%": colours 1 to 15 in this order.
  for (int col = 0; col < 15; ++col) EXPECT_EQ(term_cell_colour(t, 0, col), col + 1) << "column " << col;
  // ")" and "r" blinking red, "y" blinking yellow, then "$" yellow without blinking.
  expect_colours(t, 1, 0, {4, 4, 14, 14});
  EXPECT_TRUE(term_cell_blink(t, 1, 0));
  EXPECT_TRUE(term_cell_blink(t, 1, 1));
  EXPECT_TRUE(term_cell_blink(t, 1, 2));
  EXPECT_FALSE(term_cell_blink(t, 1, 3));
  EXPECT_EQ(term_cell_colour(t, 2, 0), 7);
  // The attributes are reset once, at the end.
  std::size_t reset = out.find("\x1b[0m");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_EQ(out.find("\x1b[0m", reset + 1), std::string::npos);
  EXPECT_GT(reset, out.find("colours done"));
  // No background is ever set, nor anything but colours and blink.
  for (int param : sgr_params(out)) {
    EXPECT_TRUE((param >= 30 && param <= 37) || (param >= 90 && param <= 97) || param == 5 || param == 25 ||
                param == 0)
        << "SGR " << param;
  }
}

TEST(console_e2e, colour_codes_colour_the_cells) {
  const std::vector<colour_option_case> cases = {
      {{}, {}, true},
      {{"--color=always"}, {}, true},
      {{"--color"}, {"NO_COLOR=1"}, true},
      {{"--color=auto"}, {"NO_COLOR=1"}, false},
      {{}, {"TERM=dumb"}, false},
      {{"--color=never"}, {}, false},
  };
  for (const colour_option_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + testing::PrintToString(c.env));
    check_colours(c);
  }
}

}  // namespace
