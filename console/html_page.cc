// The web page writer. Text bytes go through one table made once: each byte's
// glyph in UTF-8, or the character reference of "<", ">" and "&", copied
// whole (8 bytes) and taken as long as it is. Colours are spans, opened only
// in front of text, so that a run of codes leaves no empty span behind.
#include "console/html_page.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "console/colour_codes.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/pc_colours.h"
#include "console/program_end.h"
#include "console/safe_text.h"
#include "console/terminal.h"

namespace {

// The buffer is written out once this much has gathered.
constexpr std::size_t flush_threshold = 64 * 1024;
// Room asked for at most at once: a screen row of glyphs, with the slack of
// the last glyph's whole-entry copy.
constexpr std::size_t largest_room = html_screen_columns * 8 + 8;

// The page bytes of one text byte.
struct html_glyph {
  char bytes[7];
  unsigned char size;
};
static_assert(sizeof(html_glyph) == 8);

std::array<html_glyph, 256> make_glyphs() {
  std::array<html_glyph, 256> table{};
  for (int b = 0; b < 256; ++b) {
    html_glyph& g = table[static_cast<std::size_t>(b)];
    const char* reference = b == '<' ? "&lt;" : b == '>' ? "&gt;" : b == '&' ? "&amp;" : nullptr;
    if (reference != nullptr) {
      g.size = static_cast<unsigned char>(std::strlen(reference));
      std::memcpy(g.bytes, reference, g.size);
    } else {
      const utf8_glyph& u = cp437_utf8_table[static_cast<std::size_t>(b)];
      g.size = u.size;
      std::memcpy(g.bytes, u.bytes, u.size);
    }
  }
  return table;
}

// Made from the UTF-8 table, which is constant: it is ready before this.
const std::array<html_glyph, 256> html_glyphs = make_glyphs();

// "#RRGGBB" of a palette value.
std::string css_colour(std::uint32_t rgb) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += hex[(rgb >> shift) & 15];
  return text;
}

std::string make_style_sheet() {
  std::string css =
      "body{margin:0;padding:8px;background:#000000}\n"
      "pre{margin:0;width:80ch;font:16px/18px \"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;"
      "color:" +
      css_colour(pc_colours[html_plain_colour].rgb) + ";background:#000000}\n";
  for (std::size_t c = 0; c < pc_colours.size(); ++c) {
    css += ".c" + std::to_string(c) + "{color:" + css_colour(pc_colours[c].rgb) + "}\n";
  }
  // Blinking text is hidden for the second half of each second; a reader who
  // prefers reduced motion sees it steady and underlined instead.
  css +=
      "@keyframes blink{50%{visibility:hidden}}\n"
      "@media (prefers-reduced-motion:no-preference){.blink{animation:blink 1s step-end infinite}}\n"
      "@media (prefers-reduced-motion:reduce){.blink{text-decoration:underline}}\n";
  return css;
}

// The opening tag of a span of each colour-and-blink value.
std::array<std::string, 32> make_span_tags() {
  std::array<std::string, 32> tags;
  for (int value = 0; value < 32; ++value) {
    tags[static_cast<std::size_t>(value)] =
        "<span class=\"c" + std::to_string(value & 15) + (value >= 16 ? " blink" : "") + "\">";
  }
  return tags;
}

const std::array<std::string, 32>& span_tags() {
  static const std::array<std::string, 32> tags = make_span_tags();
  return tags;
}

void write_out(html_page& page, std::string_view bytes) {
  const int error = write_fully(page.fd, bytes);
  // A reader that closed the pipe early (a page piped into head) has taken
  // all it wanted: the program ends quietly, as it does when it shows a file.
  if (error == EPIPE && console().quiet_closed_output) end_program(0, "", "output closed");
  if (error != 0) end_with_runtime_error(error, "cannot write to", page.output_name);
}

// Room for `size` more bytes (at most largest_room); commit() takes them.
char* room(html_page& page, std::size_t size) {
  if (page.buffer.size() < flush_threshold + largest_room) page.buffer.resize(flush_threshold + largest_room);
  if (page.used + size > page.buffer.size()) html_page_flush(page);
  return page.buffer.data() + page.used;
}

void commit(html_page& page, const char* end) {
  page.used = static_cast<std::size_t>(end - page.buffer.data());
  if (page.used >= flush_threshold) html_page_flush(page);
}

void put(html_page& page, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), largest_room);
    char* out = room(page, n);
    std::memcpy(out, bytes.data(), n);
    commit(page, out + n);
    bytes.remove_prefix(n);
  }
}

// Opens the span of the current colour in front of text, when it is not the
// one open.
void show_colour(html_page& page) {
  const int wanted = page.foreground + (page.blink ? 16 : 0);
  if (wanted == page.shown) return;
  if (page.shown != html_plain_colour) put(page, "</span>");
  if (wanted != html_plain_colour) put(page, span_tags()[static_cast<std::size_t>(wanted)]);
  page.shown = wanted;
}

}  // namespace

std::string html_colour(int colour) { return css_colour(pc_colours[static_cast<std::size_t>(colour & 15)].rgb); }

std::string_view html_style_sheet() {
  static const std::string css = make_style_sheet();
  return css;
}

std::string html_text_of_name(std::string_view bytes) {
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    const std::size_t length = shown_utf8_length(bytes, at);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    if (c == '<' || c == '>' || c == '&' || c == '"') {
      text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : "&quot;";
    } else if (c >= ' ' && c < 127) {
      text += c;
    } else {
      text += "\xEF\xBF\xBD";  // U+FFFD
    }
    ++at;
  }
  return text;
}

std::string html_text_of_bytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const html_glyph& g = html_glyphs[static_cast<unsigned char>(c)];
    text.append(g.bytes, g.size);
  }
  return text;
}

void html_page_begin(html_page& page, int fd, std::string output_name, std::string_view title,
                     std::string_view more_style) {
  page = html_page{};
  page.fd = fd;
  page.output_name = std::move(output_name);
  put(page,
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>");
  put(page, html_text_of_name(title));
  put(page, "</title>\n<style>\n");
  put(page, html_style_sheet());
  put(page, more_style);
  put(page, "</style>\n</head>\n<body>\n");
}

void html_page_markup(html_page& page, std::string_view markup) { put(page, markup); }

void html_screen_begin(html_page& page) {
  // The parser drops a line feed right after <pre>: this one, so that a
  // first line that is empty stays.
  put(page, "<pre>\n");
  html_colour_begin(page);
}

void html_colour_begin(html_page& page) {
  page.foreground = html_plain_colour;
  page.blink = false;
  page.shown = html_plain_colour;
  page.column = 0;
}

void html_colour_end(html_page& page) {
  if (page.shown != html_plain_colour) put(page, "</span>");
  page.shown = html_plain_colour;
}

void html_page_set_colour(html_page& page, int foreground, bool blink) {
  page.foreground = foreground & 15;
  page.blink = blink;
}

void html_page_text(html_page& page, std::string_view bytes) {
  if (bytes.empty()) return;
  show_colour(page);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // A full row goes on in the next one, as a terminal wraps it.
    if (page.column == html_screen_columns) {
      if (page.wrap) put(page, "\n");
      page.column = 0;
    }
    const std::size_t n = std::min(left, static_cast<std::size_t>(html_screen_columns - page.column));
    char* const start = room(page, n * sizeof(html_glyph) + sizeof(html_glyph));
    char* out = start;
    for (std::size_t i = 0; i < n; ++i) {
      const html_glyph& g = html_glyphs[in[i]];
      std::memcpy(out, &g, sizeof g);
      out += g.size;
    }
    commit(page, out);
    page.column += static_cast<int>(n);
    in += n;
    left -= n;
  }
}

void html_page_end_line(html_page& page) {
  put(page, "\n");
  page.column = 0;
}

void html_page_coded_line(html_page& page, std::string_view text, const code_colours& codes) {
  split_coded_text(
      text, codes, [&page](std::string_view run) { html_page_text(page, run); },
      [&page](int foreground, bool blink) { html_page_set_colour(page, foreground, blink); });
  html_page_end_line(page);
}

void html_page_coded_file(html_page& page, const std::string& name, const code_colours& codes) {
  text_reader reader;
  if (!open_text(reader, name)) end_with_runtime_error(errno, "cannot open", name);
  html_screen_begin(page);
  std::string line;  // one room for every line
  while (!text_at_end(reader)) {
    read_text_line_into(reader, line);
    html_page_coded_line(page, line, codes);
  }
  html_screen_end(page);
  close_text(reader);
}

void html_screen_end(html_page& page) {
  html_colour_end(page);
  put(page, "</pre>\n");
}

void html_page_end(html_page& page) {
  put(page, "</body>\n</html>\n");
  html_page_flush(page);
}

void html_page_flush(html_page& page) {
  const std::size_t used = page.used;
  page.used = 0;
  write_out(page, std::string_view(page.buffer.data(), used));
}
