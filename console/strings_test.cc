// Unit tests of the string utilities.
#include "console/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "text_cases.h"

namespace {

struct number_case {
  std::int32_t value;
  const char* plain;
  const char* grouped;
};

TEST(StringsTest, NumberAndThousandsText) {
  const std::vector<number_case> cases = {
      {0, "0", "0"},
      {1, "1", "1"},
      {-1, "-1", "-1"},
      {12, "12", "12"},
      {-12, "-12", "-12"},
      {100, "100", "100"},
      {999, "999", "999"},
      {1000, "1000", "1,000"},
      {-1000, "-1000", "-1,000"},
      {12345, "12345", "12,345"},
      {-123, "-123", "-123"},
      {-123456, "-123456", "-123,456"},
      {-100000, "-100000", "-100,000"},
      {1234567, "1234567", "1,234,567"},
      {2000000000, "2000000000", "2,000,000,000"},
      {2147483647, "2147483647", "2,147,483,647"},
      {-2147483647, "-2147483647", "-2,147,483,647"},
      {INT32_MIN, "-2147483648", "-2,147,483,648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(number_text(c.value), c.plain);
    EXPECT_EQ(thousands_text(c.value), c.grouped);
  }
}

TEST(StringsTest, ThousandsTextNeverPutsCommaAfterSign) {
  for (std::int32_t value : {-1, -12, -123, -1234, -12345, -123456, -1234567, -123456789,
                             -999999999, -2147483647, INT32_MIN}) {
    const std::string text = thousands_text(value);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], '-');
    EXPECT_NE(text[1], ',') << text;
  }
}

struct parse_case {
  std::string text;
  bool ok;
  std::int32_t value;    // when ok
  int fail_position;     // when not ok, counted from 1
};

TEST(StringsTest, ParseNumberFollowsTheConversionRule) {
  const std::vector<parse_case> cases = {
      // Empty, blanks only, lone sign, lone "$": fail after the text.
      {"", false, 0, 1},
      {"   ", false, 0, 4},
      {"+", false, 0, 2},
      {"-", false, 0, 2},
      {" -", false, 0, 3},
      {"$", false, 0, 2},
      {"-$", false, 0, 3},
      // Plain values.
      {"0", true, 0, 0},
      {"-0", true, 0, 0},
      {"+5", true, 5, 0},
      {"007", true, 7, 0},
      {"   42", true, 42, 0},
      {"-17", true, -17, 0},
      {"2147483647", true, 2147483647, 0},
      {"-2147483648", true, INT32_MIN, 0},
      {"268435456", true, 268435456, 0},
      // Something left over fails at its position.
      {"12abc", false, 0, 3},
      {" 42 ", false, 0, 4},
      {"1 2", false, 0, 2},
      {"-17x", false, 0, 4},
      {"+x", false, 0, 2},
      {"-x", false, 0, 2},
      {"abc", false, 0, 1},
      {"\t5", false, 0, 1},  // tabs are not skipped
      {"--5", false, 0, 2},
      // Range: beyond the signed range fails after the text.
      {"2147483648", false, 0, 11},
      {"-2147483649", false, 0, 12},
      {"2684354550", false, 0, 11},
      {"2600000000", false, 0, 11},
      // The 268,435,456 guard fails at the digit.
      {"2684354560", false, 0, 10},
      {"2700000000", false, 0, 10},
      {"99999999999", false, 0, 10},
      {"-99999999999", false, 0, 11},
      // Hexadecimal.
      {"$1F", true, 31, 0},
      {"$1f", true, 31, 0},
      {"$aBcD", true, 0xABCD, 0},
      {"-$1", true, -1, 0},
      {"$7FFFFFFF", true, 2147483647, 0},
      {"$80000000", true, INT32_MIN, 0},
      {"$FFFFFFFF", true, -1, 0},
      {"$0000000000FF", true, 255, 0},
      {"$100000000", false, 0, 10},
      {"$1g", false, 0, 3},
      {"$g", false, 0, 2},
      {"$ 1", false, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const parsed_number result = parse_number(c.text);
    EXPECT_EQ(result.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(result.value, c.value);
    } else {
      EXPECT_EQ(result.fail_position, c.fail_position);
    }
    EXPECT_EQ(strict_number(c.text), c.ok ? c.value : 0);
  }
}

TEST(StringsTest, TextToNumberTakesTheLeadingNumber) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"   ", 0},
      {"abc", 0},
      {"-x", 0},
      {"\t5", 0},
      {"-17x", -17},
      {"$1F", 31},
      {"$1g", 1},
      {"-2147483648", INT32_MIN},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"12abc", 12},
      {" 42 ", 42},
      {"  -5  ", -5},
      {"1 2", 1},
      {"+100", 100},
      {"99999999999", 999999999},   // eleven nines give nine nines
      {"2700000000", 270000000},    // 27 and eight zeros give 27 and seven zeros
      {"2600000000", 0},            // below the guard but beyond the range
      {"$FFFFFFFF", -1},
      {"$100000000", 0x10000000},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text: \"" + text + "\"");
    EXPECT_EQ(text_to_number(text), expected);
  }
}

TEST(StringsTest, UpperCaseChangesOnlyAsciiLetters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc xyz", "ABC XYZ"},
      {"MiXeD", "MIXED"},
      {"@gold@ +100", "@GOLD@ +100"},
      {"0123456789 !@#$%^&*()`{}[]", "0123456789 !@#$%^&*()`{}[]"},
      {"\x80\x81\xE4\xE9\xFF", "\x80\x81\xE4\xE9\xFF"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(upper_case(text), expected);
  }
}

TEST(StringsTest, BlanksAndRepeatChar) {
  const std::vector<std::pair<int, std::size_t>> cases = {
      {-5, 0}, {-32768, 0}, {0, 0}, {1, 1}, {10, 10}, {255, 255}, {256, 255}, {300, 255},
      {32767, 255},
      // The count is a 16-bit value: a wider one keeps its low 16 bits.
      {65536 + 3, 3}, {65535, 0}, {70000, 255},
  };
  for (const auto& [count, length] : cases) {
    SCOPED_TRACE(count);
    EXPECT_EQ(blanks(count), std::string(length, ' '));
    EXPECT_EQ(repeat_char(count, '-'), std::string(length, '-'));
    EXPECT_EQ(repeat_char(count, '\xCD'), std::string(length, '\xCD'));
  }
}

TEST(StringsTest, StripColourCodes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"`2Green `0bright", "Green bright"},
      {"`1`2`3`4`5`6`7`8`9`0`!`@`#`$`%`)", ""},
      {"``1", "`"},                  // the second backtick begins the code
      {"`rword", "`rword"},          // "r" is not removed
      {"`yword", "`yword"},          // nor "y"
      {"`r1`y2", "`r1`y2"},
      {"end`", "end`"},              // a lone backtick at the end stays
      {"`", "`"},
      {"`a`2x", "`ax"},
      {"```2", "``"},
      {"a`*b", "a`*b"},
      {"`k`c", "`k`c"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text: \"" + text + "\"");
    EXPECT_EQ(strip_colour_codes(text), expected);
  }
}

TEST(StringsTest, CutText) {
  EXPECT_EQ(cut_text(""), "");
  EXPECT_EQ(cut_text("abc"), "abc");
  EXPECT_EQ(cut_text(std::string(255, 'x')), std::string(255, 'x'));
  EXPECT_EQ(cut_text(std::string(300, 'x')), std::string(255, 'x'));
  EXPECT_EQ(cut_text("abcdef", 3), "abc");
  EXPECT_EQ(cut_text("abc", 0), "");
  EXPECT_EQ(cut_text("abc", 10), "abc");
}

}  // namespace

namespace {

// The strict conversion is the whole rule's value or 0, for every text of up
// to three characters of an alphabet with digits, signs, blanks, "$", hex
// letters and bytes on both sides of "0".."9", and for runs of digits of
// every length around nine, the longest read without the rule.
TEST(StringsTest, StrictNumberIsTheRuleOrZero) {
  const std::string alphabet = std::string("09+- $aF/:") + '\0' + '\xB0';
  std::vector<std::string> texts = every_text_up_to(alphabet, 3);
  for (const char* digits : {"999999999", "000000000", "123456789", "1000000000", "2147483647", "2147483648",
                             "4294967296", "99999999", "0000000005"}) {
    texts.emplace_back(digits);
    texts.push_back(std::string(digits) + " ");
    texts.push_back(std::string(digits) + "x");
  }
  for (const std::string& text : texts) {
    const parsed_number rule = parse_number(text);
    ASSERT_EQ(strict_number(text), rule.ok ? rule.value : 0) << '"' << text << '"';
    // Short digit texts are those of one to nine digits, and convert to their value.
    const bool all_digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    std::int32_t digits = -1;
    ASSERT_EQ(short_digits_value(text, digits), all_digits && text.size() <= 9) << '"' << text << '"';
    if (all_digits && text.size() <= 9) {
      ASSERT_EQ(digits, rule.value) << '"' << text << '"';
    }
  }
}

}  // namespace

namespace {

// The number texts by the plain rule: the digits from the standard library,
// and "," put in from the right every three digits.
std::string grouped_by_the_rule(std::int32_t value) {
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  // Built by appends: an insert into the digits draws a false -Wrestrict from GCC 12.
  std::string grouped = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Every value up to 20000 either side of 0, both sides of every power of ten
// and of the ends of the range, and a spread of others.
TEST(StringsTest, NumberTextsAgreeWithThePlainRule) {
  std::vector<std::int32_t> values;
  for (std::int32_t v = -20000; v <= 20000; ++v) values.push_back(v);
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    for (std::int64_t delta : {-1, 0, 1}) {
      values.push_back(static_cast<std::int32_t>(power + delta));
      values.push_back(static_cast<std::int32_t>(-(power + delta)));
    }
  }
  for (std::int32_t v : {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1}) values.push_back(v);
  std::uint32_t state = 12345;
  for (int n = 0; n < 20000; ++n) {
    state = state * 1664525u + 1013904223u;
    values.push_back(static_cast<std::int32_t>(state));
  }
  for (std::int32_t v : values) {
    ASSERT_EQ(number_text(v), std::to_string(v)) << v;
    ASSERT_EQ(thousands_text(v), grouped_by_the_rule(v)) << v;
    char room[decimal_room];
    ASSERT_EQ(std::string(room, decimal_into(room, v, true)), grouped_by_the_rule(v)) << v;
  }
}

}  // namespace
