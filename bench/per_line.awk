# The yardstick for zyntest: per line of a ZYN script, work of the same kind in
# awk. Each line is upper-cased and tested against command prefixes; a jump
# passes over the lines up to its label; a condition takes the rest of its line
# as a line of its own (as if it held); every other line is a text line: its
# trailing blanks go, its macros and "@*@" tokens are replaced, its colour codes
# become terminal colour sequences, and it is printed. The counts come last.
BEGIN {
  RS = "\r\n"
  nkeywords = split("@GOLD@ @GEMS@ @BANK@ @CHARM@ @EXPERIENCE@ @STRENGTH@ @DEFENSE@ @HITPOINTS@ " \
                    "@HITMAX@ @KIDS@ @FOREST@ @VARIABLE1@ @VARIABLE2@ @USER1@ @SHOW@ @NOSHOW@ " \
                    "@MORE@ @DELAY@ @CLEAR@ @SPACE@ @HEAL@ @HORSE@ @SPIRITS@ @WEAPON@ @ARMOUR@ @SEX@",
                    keywords, " ")
  nmacros = split("`n `a `w `s `o `[ `] `m `< `> `u", macros, " ")
  split("Test player|Leather|Dagger|she|he|her|his| |her|him|0", values, "|")
  ncodes = split("1 2 3 4 5 6 7 8 9 0 ! @ # $ %", codes, " ")
  split("34 32 36 31 35 33 37 90 94 92 96 91 95 93 97", sgr, " ")
  for (i = 1; i <= ncodes; i++) sgr_of[codes[i]] = "\033[" sgr[i] "m"
}

# The text with every occurrence of `find` (a plain string) replaced by `by`.
function replace_all(text, find, by,    out, p) {
  out = ""
  while ((p = index(text, find)) > 0) {
    out = out substr(text, 1, p - 1) by
    text = substr(text, p + length(find))
  }
  return out text
}

# The text with its colour codes turned into terminal colour sequences.
function colour_text(text,    out, p) {
  out = ""
  while ((p = index(text, "`")) > 0) {
    out = out substr(text, 1, p - 1) sgr_of[substr(text, p + 1, 1)]
    text = substr(text, p + 2)
  }
  return out text
}

function show_text(text,    i) {
  sub(/ +$/, "", text)
  for (i = 1; i <= nmacros; i++) {
    if (index(text, macros[i])) text = replace_all(text, macros[i], values[i])
  }
  gsub(/@\*@[A-Za-z0-9]+@\*@/, "1,234", text)
  print colour_text(text) " "
  shown++
}

function process_line(line,    u, i, rest) {
  u = toupper(line)
  if (substr(u, 1, 1) == "@") {
    if (substr(u, 1, 3) == "@;@") { comments++; return }
    if (substr(u, 1, 2) == "@#") { labels++; return }
    if (substr(u, 1, 7) == "@GOTO@ ") { label = substr(u, 8); jumps++; return }
    if (substr(u, 1, 5) == "@IF@ " || substr(u, 1, 8) == "@IFNOT@ ") {
      conditions++
      rest = substr(line, index(line, " ") + 1)
      process_line(substr(rest, index(rest, " ") + 1))
      return
    }
    for (i = 1; i <= nkeywords; i++) {
      if (index(u, keywords[i]) == 1) { commands++; return }
    }
  }
  show_text(line)
}

{
  lines++
  if (label != "") {
    if (toupper($0) == label) label = ""
    passed++
    next
  }
  process_line($0)
}

END {
  printf "lines %d shown %d commands %d conditions %d comments %d labels %d jumps %d passed %d\n",
         lines, shown, commands, conditions, comments, labels, jumps, passed
}
