// Unit tests of the attribute tables' lookups.
#include "interpreter/attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "console/strings.h"

namespace {

// The token words of each first character, walked through the groups, are
// those of the whole table with a token reading and that first character, in
// the table's order; a character that starts none gives none.
TEST(token_words, groups_by_first_character_keep_the_table_order) {
  int grouped = 0;
  for (int c = 0; c < 256; ++c) {
    const char first = static_cast<char>(c);
    std::vector<std::string> expected;
    for (const attribute_word& entry : attribute_words()) {
      if (entry.token != token_reading::none && !entry.word.empty() && entry.word[0] == first) {
        expected.emplace_back(entry.word);
      }
    }
    std::vector<std::string> walked;
    for (const attribute_word* word = first_token_word(first); word != nullptr; word = next_token_word(*word)) {
      EXPECT_NE(word->token, token_reading::none);
      walked.emplace_back(word->word);
    }
    EXPECT_EQ(walked, expected) << "first character " << c;
    grouped += static_cast<int>(walked.size());
  }
  EXPECT_GT(grouped, 0);
  EXPECT_EQ(first_token_word('a'), nullptr);  // words are kept in capitals
}

}  // namespace

namespace {

// Words to look up: every word of both tables, each cut short, made longer
// and in lower case, every single byte, the empty word and some that are none.
std::vector<std::string> lookup_probes() {
  std::vector<std::string> probes = {"", "GOLDX", "XGOLD", "GOL D", "SKILLUSES", "U", "VARIABLE", "VARIABLE6"};
  std::vector<std::string> words;
  for (const attribute_word& entry : attribute_words()) words.emplace_back(entry.word);
  for (const flag_word& entry : flag_words()) words.emplace_back(entry.word);
  for (const std::string& word : words) {
    probes.push_back(word);
    probes.push_back(word.substr(0, word.size() - 1));
    probes.push_back(word + "S");
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    probes.push_back(lower);
  }
  for (int b = 0; b < 256; ++b) probes.emplace_back(1, static_cast<char>(b));
  return probes;
}

// The lookups through the groups of a word's first character find what a
// walk through the whole table finds: the first entry with the same word.
TEST(word_lookups, find_the_first_entry_of_the_whole_table_with_the_word) {
  run_state run;
  run.player.sex = 5;
  run.player.skill_class = 2;
  run.player.horse = 1;
  run.status.fairy = 3;
  int found = 0;
  for (const std::string& probe : lookup_probes()) {
    const attribute_word* expected = nullptr;
    for (const attribute_word& entry : attribute_words()) {
      if (entry.word == probe) {
        expected = &entry;
        break;
      }
    }
    EXPECT_EQ(find_attribute_word(probe), expected) << probe;
    const flag_word* flag = nullptr;
    for (const flag_word& entry : flag_words()) {
      if (entry.word == probe) {
        flag = &entry;
        break;
      }
    }
    const std::optional<bool> value = flag_word_value(run, probe);
    ASSERT_EQ(value.has_value(), flag != nullptr) << probe;
    if (flag != nullptr && flag->test == flag_test::equals) {
      EXPECT_EQ(*value, field_value(run, flag->field).value_or(0) == flag->value) << probe;
    }
    found += (expected != nullptr) + (flag != nullptr);
  }
  EXPECT_GT(found, 70);
}

// Every attribute command, and only those, has its change command.
TEST(word_lookups, each_attribute_command_has_its_change_command) {
  for (const keyword_test& test : keyword_tests()) {
    const change_command* change = change_command_of(test.id);
    ASSERT_EQ(change != nullptr, test.operand == operand_kind::change) << test.keyword;
    if (change != nullptr) {
      EXPECT_EQ(change->keyword, test.id) << test.keyword;
    }
  }
}

}  // namespace

namespace {

// The value field_value reads, by the pointer that field_of gives.
std::optional<std::int32_t> value_through_the_pointer(run_state& run, field_id id) {
  return std::visit(
      [](auto pointer) -> std::optional<std::int32_t> {
        if constexpr (std::is_same_v<decltype(pointer), std::monostate>) {
          return std::nullopt;
        } else {
          return static_cast<std::int32_t>(*pointer);
        }
      },
      field_of(run, id));
}

// Every field read straight by field_value is the one field_of points at, at
// its width and sign: each field is stored with its own pattern of high bits,
// for every class (the class counters exist for classes 1 to 3 only) and two
// program rows.
TEST(field_value, reads_what_field_of_points_at) {
  constexpr auto field_count = static_cast<int>(field_id::none) + 1;
  int present = 0;
  for (std::int8_t skill_class : {std::int8_t{-1}, std::int8_t{0}, std::int8_t{1}, std::int8_t{2}, std::int8_t{3},
                                  std::int8_t{4}}) {
    for (const char* program : {"", "PROG2"}) {
      run_state run;
      run.program_id = program;
      for (int i = 0; i < field_count; ++i) {
        // 0x80... pattern plus the field's number: negative where the field is signed.
        store_field(run, static_cast<field_id>(i), static_cast<std::int32_t>(0x8000F080u + static_cast<std::uint32_t>(i)));
      }
      run.player.skill_class = skill_class;
      for (int i = 0; i < field_count; ++i) {
        const auto id = static_cast<field_id>(i);
        const std::optional<std::int32_t> expected = value_through_the_pointer(run, id);
        EXPECT_EQ(field_value(run, id), expected) << "field " << i << ", class " << int{skill_class};
        if (expected) ++present;
      }
    }
  }
  EXPECT_GT(present, 6 * 2 * 55);
}

// The bytes of every field as field_of points at them, at its width.
std::vector<std::int64_t> every_field_through_the_pointer(run_state& run) {
  std::vector<std::int64_t> values;
  for (int i = 0; i <= static_cast<int>(field_id::none); ++i) {
    values.push_back(value_through_the_pointer(run, static_cast<field_id>(i)).value_or(-1LL << 40));
  }
  return values;
}

// store_field changes the field that field_of points at, to the low bits of
// the value, and no other: for each field and class and values of every
// width and sign, a run stored so equals a run written through the pointer.
TEST(store_field, writes_what_a_write_through_field_of_writes) {
  constexpr auto field_count = static_cast<int>(field_id::none) + 1;
  int stored = 0;
  for (std::int8_t skill_class : {std::int8_t{0}, std::int8_t{1}, std::int8_t{3}}) {
    for (std::int32_t value : {0, -1, 0x7F, 0x80, 0x1234, -0x8000, 0x12345678, static_cast<std::int32_t>(0x80000001u)}) {
      for (int i = 0; i < field_count; ++i) {
        const auto id = static_cast<field_id>(i);
        run_state by_store;
        run_state by_pointer;
        for (run_state* run : {&by_store, &by_pointer}) {
          // A pattern in every field, so that a write past a field shows.
          for (int j = 0; j < field_count; ++j) {
            store_field(*run, static_cast<field_id>(j), static_cast<std::int32_t>(0x5A5A5A5Au + static_cast<std::uint32_t>(j)));
          }
          run->player.skill_class = skill_class;
        }
        const bool present = store_field(by_store, id, value);
        const bool has_place = std::visit(
            [value](auto pointer) {
              if constexpr (std::is_same_v<decltype(pointer), std::monostate>) {
                return false;
              } else {
                *pointer = static_cast<std::remove_pointer_t<decltype(pointer)>>(static_cast<std::uint32_t>(value));
                return true;
              }
            },
            field_of(by_pointer, id));
        EXPECT_EQ(present, has_place) << "field " << i;
        EXPECT_EQ(every_field_through_the_pointer(by_store), every_field_through_the_pointer(by_pointer))
            << "field " << i << ", value " << value << ", class " << int{skill_class};
        if (present) ++stored;
      }
    }
  }
  EXPECT_GT(stored, 3 * 8 * 55);
}

}  // namespace

namespace {

// For every set of lengths, the names of those lengths are the operand names
// whose length is in the set, by their places.
TEST(operand_names, of_lengths_are_those_of_the_list) {
  const std::span<const attribute_word> names = operand_name_words();
  for (std::uint32_t lengths = 0; lengths < (std::uint32_t{1} << (longest_operand_name + 2)); ++lengths) {
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if ((lengths >> names[i].word.size() & 1) != 0) expected |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(operand_names_of_lengths(lengths), expected) << lengths;
  }
  EXPECT_EQ(operand_names_of_lengths(operand_name_lengths()), (std::uint64_t{1} << names.size()) - 1);
}

}  // namespace

namespace {

// The numbers that tokens show are the number texts of their fields, grouped
// or plain as the word's reading says, for values of every width and sign,
// in a number room that held another text before.
TEST(token_view, numbers_are_the_texts_of_their_fields) {
  int checked = 0;
  for (std::int32_t value : {0, 5, -7, 999, 1000, -1000, 123456, 32767, -32768, 65535, 2147483647,
                             static_cast<std::int32_t>(0x80000000u)}) {
    for (std::int8_t skill_class : {std::int8_t{0}, std::int8_t{2}}) {
      run_state run;
      for (int i = 0; i <= static_cast<int>(field_id::none); ++i) store_field(run, static_cast<field_id>(i), value);
      run.player.skill_class = skill_class;
      for (const attribute_word& entry : attribute_words()) {
        const std::optional<std::int32_t> field = field_value(run, entry.field);
        std::string expected;
        switch (entry.token) {
          case token_reading::grouped: expected = thousands_text(field.value_or(0)); break;
          case token_reading::plain: expected = number_text(field.value_or(0)); break;
          case token_reading::class_counter: expected = field ? number_text(*field) : ""; break;
          case token_reading::gold_and_bank:
            expected = thousands_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(run.player.gold) +
                                                                static_cast<std::uint32_t>(run.player.bank)));
            break;
          default: continue;
        }
        char number[decimal_room];
        std::fill(std::begin(number), std::end(number), 'x');  // a text left in the room before
        ASSERT_EQ(token_view(run, entry, number), expected) << entry.word << " " << value;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
