// The 16 colours of the PC text screen: the terminal's SGR foreground number
// that shows each, and its value in the standard VGA text palette (which the
// web pages show), so that both outputs take their colours from one table.
#pragma once

#include <array>
#include <cstdint>

struct pc_colour {
  const char* name;
  int sgr_foreground;  // ESC [ N m
  std::uint32_t rgb;   // 0xRRGGBB
};

// Indexed by the PC colour number, 0 to 15.
inline constexpr std::array<pc_colour, 16> pc_colours = {{
    {"black", 30, 0x000000},
    {"blue", 34, 0x0000AA},
    {"green", 32, 0x00AA00},
    {"cyan", 36, 0x00AAAA},
    {"red", 31, 0xAA0000},
    {"magenta", 35, 0xAA00AA},
    {"brown", 33, 0xAA5500},
    {"light grey", 37, 0xAAAAAA},
    {"dark grey", 90, 0x555555},
    {"light blue", 94, 0x5555FF},
    {"light green", 92, 0x55FF55},
    {"light cyan", 96, 0x55FFFF},
    {"light red", 91, 0xFF5555},
    {"light magenta", 95, 0xFF55FF},
    {"yellow", 93, 0xFFFF55},
    {"white", 97, 0xFFFFFF},
}};
