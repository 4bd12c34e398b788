/*
 * Holds the word table and builds colour codes for both inputs. The table must keep 64 entries: a
 * missing one would be an empty view that pick() still draws.
 */
#include "bench/text_pieces.h"

const std::string_view words[64] = {
    "the",    "dragon", "forest",  "tavern", "gold",    "sword",  "armour",  "bard",   "sings",  "of",     "a",
    "hero",   "who",    "slew",    "beast",  "Violet",  "smiles", "at",      "you",    "and",    "Seth",   "plays",
    "his",    "lute",   "inn",     "is",     "warm",    "fire",   "crackles", "ale",   "flows",  "freely", "old",
    "man",    "tells",  "tales",   "castle", "gates",   "stand",  "open",    "knight", "rides",  "north",  "through",
    "dark",   "woods",  "where",   "trolls", "wait",    "for",    "weary",   "travellers", "gems", "glitter", "in",
    "cave",   "deep",   "below",   "town",   "square",  "Turgon", "trains",  "every",  "day",
};

std::string colour_code(bench_random& r) {
  static constexpr std::string_view codes = "1234567890!@#$%";
  // Each of the 15 codes is equally likely; a draw of 10 gives "`!".
  return std::string{'`', codes[draw(r, static_cast<std::uint32_t>(codes.size()))]};
}
