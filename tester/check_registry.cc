// The registry of the checks.
#include "tester/check_registry.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr check_entry entries[] = {
    {"precheck", severity::error, "an \"@IF@\" line that the syntax check before the run refuses",
     "Before a run, zyntest reads the first script once and examines every line that starts with \"@IF@\" in capitals "
     "at its first character: the fifth character must be a blank, and the text from the sixth character on must hold "
     "a blank (a condition, a blank, and what runs when it holds). A line that breaks either rule makes the run refuse "
     "the whole script. Lines that start with \"@IFNOT@\", with \"@if@\" in lower case or with a blank are not "
     "examined, and neither are chained scripts."},
    {"unknown-command", severity::warning, "a word like a command that no command of the language is",
     "A line whose first word looks like a command (\"@\", letters or digits, \"@\") but is none of the language's "
     "commands is no command at all: the run shows the whole line to the player as text, \"@\" signs included."},
    {"missing-label", severity::error, "a jump whose target line the run cannot find",
     "A jump (\"@GOTO@\", \"@RANDOM@\", \"@YESNO@\", \"@PROMPT@\") searches the script for a line whose upper-cased "
     "text equals its target exactly, blanks included, from the line after the jump on and wrapping round to the "
     "start. When no line equals it, the search reads the script four times over and the run ends there. A jump on "
     "the line right after \"@RUNZYN@\" runs while the run switches scripts and searches the chained script."},
    {"label-blanks", severity::warning, "a line that misses a jump's target only by blanks",
     "The label search compares whole lines, leading and trailing blanks included, so a label line with a blank "
     "before or after it is not found by a jump that names it without the blank (and the other way round)."},
    {"unused-label", severity::note, "a label line that no jump of the script finds",
     "A line starting \"@#\" is a label: the run passes over it without showing it. A label that no jump names, or a "
     "second line equal to a label that the search always finds elsewhere first, is never the end of a search."},
    {"unreachable", severity::warning, "lines the run can never reach",
     "The run goes from line to line, except where a jump, a true or false condition, a chain or an ending command "
     "sends it elsewhere. Lines that no path from the first line reaches never run; comments are not reported."},
    {"never-ends", severity::error, "a loop the run can never leave",
     "A loop of jumps from which no path leads to an ending command, the end of the script or a chained script never "
     "ends: the player is stuck in it. When the only ways out are commands that a mail or news capture silences "
     "(\"@END@\" while \"@NEWS@\" is open), the loop is endless on the paths that arrive with the capture open."},
    {"condition", severity::warning, "a condition that never holds, always holds or reads otherwise than written",
     "The condition of \"@IF@\" and \"@IFNOT@\" is one word, ended by the next blank: a flag word (FEMALE, HORSE, "
     "MARRIED ...) or a comparison of two operands with <, >, = or <> written without blanks. \"<=\" and \">=\" are "
     "no comparisons (the \"=\" decides and the other sign spoils its term), an operand makes only one operation, and "
     "a name that conditions do not know counts as 0."},
    {"condition-rest", severity::warning, "a condition line whose rest would be shown as text",
     "When a condition holds, the rest of the line after the condition word and its blank runs as a line of its own. "
     "A condition text without a blank has no rest: the condition text itself is then shown to the player as a text "
     "line."},
    {"last-line", severity::warning, "a condition on the last line, whose rest never runs",
     "The rest of a true condition runs in the run's next step, but the run ends after the step that read the "
     "script's last line: a condition there never gets to its rest."},
    {"operand", severity::warning, "an operand that the run reads as another value than written",
     "The operand of an attribute change starts with an operator (= + - * \\ /) and a number or one named term; a "
     "numeric operand (\"@RANDOM@\", \"@RANDOMU1@\", \"@SPACE@\") is a whole number. A number that fails the strict "
     "conversion anywhere, a trailing blank included, counts as 0."},
    {"capture", severity::warning, "a mail or news capture left open, or a command that a capture silences",
     "Between \"@MAIL@\" and \"@MAILEND@\" and between \"@NEWS@\" and \"@NEWSEND@\" or \"@NEWSLINE@\", text lines go "
     "to the capture file and \"@MORE@\", \"@DELAY@\" and the ending commands do nothing. A capture left open swallows "
     "everything after it; a closing command without an open capture does nothing."},
    {"missing-script", severity::error, "a chained script that the run would not find",
     "\"@RUNZYN@\" names a script in the first script's folder (its name in capitals, found without regard to case). "
     "When no such file exists, the run drops the chain without a word and goes on with the next line."},
    {"line-length", severity::warning, "a line longer than the 255 characters the run reads",
     "The run reads at most 255 characters of a line and skips the rest of it."},
    {"encoding", severity::warning, "a tab or UTF-8 text that the game shows as other characters",
     "The game shows code page 437: each byte is one character. A tab is drawn as a small circle and each byte of a "
     "UTF-8 sequence as a character of its own."},
    {"colour-code", severity::warning, "a backtick that is no colour code or is read as a macro",
     "A backtick and the character after it are a colour code or a macro; the pair is never shown. A backtick typed "
     "for an apostrophe between two letters (It`s) becomes a pronoun or a name when the letter after it is a macro's, "
     "and otherwise vanishes with that letter."},
    {"blink", severity::note, "a blink code that stays on into the next lines",
     "The codes `r, `) and `y switch blinking on, and only a colour code of the basic table switches it off again; "
     "the colour is never reset at the end of a line, so a blink that no later code of its line ends blinks on."},
    {"line-width", severity::warning, "a text line wider than the 80-column screen",
     "A text line is shown with a blank after it; one whose shown width (codes removed, macros and tokens at their "
     "widest for the test player) passes 79 columns wraps onto the next screen line."},
    {"screen-length", severity::warning, "more lines between two waits for a key than a screen holds",
     "The game's screen shows 23 lines above the line of a pause; when more than 23 lines are written between two "
     "waits for a key (\"@MORE@\", a question, the end of the run) on some path, the first of them scroll away "
     "before the player can read them."},
    {"cleared-unread", severity::warning, "text that \"@CLEAR@\" wipes before the player can read it",
     "\"@CLEAR@\" clears the screen at once. Text written after the last wait for a key and before a \"@CLEAR@\" is "
     "wiped before the player has had a chance to read it."},
    {"chain-never-runs", severity::error, "a chain that the run ends before it switches",
     "\"@RUNZYN@\" switches scripts in the run's next step, while the line after it runs. When that line ends the "
     "run, or the chain stands on the last line, the chained script never runs."},
    {"unknown-check", severity::warning, "a name in an ignore comment that is no check",
     "A comment line \"@;@ zyntest: ignore NAME...\" silences the named checks for the line after it. A name that is "
     "no check silences nothing."},
};

}  // namespace

std::span<const check_entry> check_registry() { return entries; }

const check_entry* find_check(std::string_view name) {
  const auto at = std::find_if(std::begin(entries), std::end(entries),
                               [name](const check_entry& entry) { return entry.name == name; });
  return at == std::end(entries) ? nullptr : at;
}
