"""tintview --html in a real browser: headless Chromium's screenshots show each
colour where the codes put it, blinking text blinks (and stands still for a
reader who prefers reduced motion), a news line holding markup stays text, and
every page passes `tidy -errors` without an error or a warning.

Environment: TINTVIEW (the built tintview), CODED_PAGE (the test program that
writes a page with the blinking codes of script text); CHROMIUM and TIDY as
browser.py reads them.
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

VGA = browser.VGA
BLACK = 0
screen_geometry = browser.screen_geometry
near = browser.near

CODES = browser.CODES
BLOCK = browser.BLOCK

CALIBRATION = b"`%" + BLOCK * 80  # a white row as wide as the screen

RAN = browser.RAN
MARKUP_LINES = browser.MARKUP_LINES


def colour_fixture():
    """The lines of the news file of the colour checks, and the colour of each
    cell that is checked: {(row, column): colour}. A row is a screen row."""
    lines = [BLOCK * 2]  # before any code: the screen's own colour, light grey
    cells = {(0, 0): 7, (0, 1): 7}
    lines.append(CALIBRATION)
    for code, colour in CODES:
        row = len(lines)
        lines.append(b"`" + code.encode() + BLOCK * 4 + b" WM#")
        for column in range(4):
            cells[(row, column)] = colour
        cells[(row, 4)] = BLACK
    # Colours change inside a line; the white of the line before lasts into
    # it; unknown codes and the blinking codes (unknown to tintview) change
    # nothing.
    row = len(lines)
    lines.append(BLOCK * 2 + b"`4" + BLOCK * 2 + b"`2" + BLOCK * 2 + b"`x" + BLOCK * 2 + b"`r" + BLOCK * 2)
    for column, colour in enumerate([15, 15, 4, 4, 2, 2, 2, 2, 2, 2]):
        cells[(row, column)] = colour
    # A lone final backtick is dropped; the colour lasts into the next line.
    row = len(lines)
    lines.append(b"`6" + BLOCK + b"`")
    lines.append(BLOCK)
    cells[(row, 0)] = 6
    cells[(row, 1)] = BLACK
    cells[(row + 1, 0)] = 6
    # The repair of the news file: "`." at a line's start becomes two blanks.
    row = len(lines)
    lines.append(b"`." + BLOCK + b"`.")
    cells[(row, 0)] = BLACK
    cells[(row, 1)] = BLACK
    cells[(row, 2)] = 6
    # A line of 82 cells goes on in the next screen row.
    row = len(lines)
    lines.append(b"`9" + BLOCK * 82)
    cells[(row, 79)] = 9
    cells[(row + 1, 0)] = 9
    cells[(row + 1, 1)] = 9
    cells[(row + 1, 2)] = BLACK
    lines += [b"`%" + line for line in MARKUP_LINES]
    lines.append(CALIBRATION)
    return lines, cells


class tintview_pages(browser.scratch_test):
    def setUp(self):
        super().setUp()
        self.tintview = os.environ["TINTVIEW"]
        self.coded_page = os.environ["CODED_PAGE"]

    def tintview_page(self, argument, page, cwd=None):
        """Runs tintview --html=PAGE ARGUMENT in the folder; the page's path."""
        done = subprocess.run([self.tintview, "--html=" + page, argument], cwd=cwd or self.dir,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60, check=False)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertEqual(done.stdout, b"", "the page went to its file alone")
        return os.path.join(cwd or self.dir, page)

    def news_page(self):
        """The colour fixture as the board's news file, shown as a page."""
        lines, cells = colour_fixture()
        browser.write_dos_file(self.path("LOGNOW.TXT"), lines)
        return self.tintview_page("lognow.txt", "news.html"), lines, cells

    def test_colours_are_where_the_codes_put_them(self):
        page, lines, cells = self.news_page()
        shot = self.path("news.png")
        browser.screenshot(page, shot, width=900, height=600, virtual_ms=100)
        picture = browser.png_pixels(shot)
        last_row = len(lines) - 1 + 1  # the 82-cell line takes two rows
        geometry = screen_geometry(picture, 1, last_row)
        for (row, column), colour in sorted(cells.items()):
            x, y = geometry.centre(row, column)
            self.assertTrue(near(picture.pixel(x, y), VGA[colour]),
                            "row %d column %d at (%d, %d): %s, expected colour %d %s" %
                            (row, column, x, y, picture.pixel(x, y), colour, VGA[colour]))
        # The letters after each row's blocks: their pixels are the row's
        # colour, over black (edges blend the two).
        for index, (_, colour) in enumerate(CODES):
            row = 2 + index
            for column in (5, 6, 7):
                lit = [p for p in geometry.cell_pixels(picture, row, column) if sum(p) > 60]
                self.assertTrue(lit, "row %d column %d is empty" % (row, column))
                brightest = max(lit, key=sum)
                self.assertTrue(near(brightest, VGA[colour], 40),
                                "letter at row %d column %d: brightest %s, expected %s" %
                                (row, column, brightest, VGA[colour]))
                for p in lit:
                    for channel in range(3):
                        if VGA[colour][channel] == 0:
                            self.assertLessEqual(p[channel], 40, "row %d column %d: %s" % (row, column, p))

    def test_markup_in_a_news_line_is_text_and_no_script_runs(self):
        page, _, _ = self.news_page()
        dom = browser.dump_dom(page)
        title = re.search(r"<title>(.*?)</title>", dom, re.S)
        self.assertIsNotNone(title, dom)
        self.assertEqual(title.group(1), "lognow.txt")
        self.assertNotIn(RAN, title.group(1))
        self.assertNotIn("<script", dom)
        self.assertNotIn("<img", dom)
        self.assertNotIn("<b>", dom)
        # Each line is shown as typed (the document's text, escaped again by the dump).
        self.assertIn("&lt;script&gt;document.title='script ran'&lt;/script&gt; &amp; &lt;b&gt;bold&lt;/b&gt;", dom)
        self.assertIn("&lt;img src=x onerror=\"document.title='script ran'\"&gt; &amp;amp; &amp;lt;", dom)
        # Code page 437 glyphs: the full block and the repaired news line.
        self.assertIn("\u2588\u2588\u2588\u2588 WM#", dom)
        self.assertIn("\n  \u2588\n", dom)

    def test_blinking_text_blinks_unless_the_reader_prefers_reduced_motion(self):
        source = self.path("blink.txt")
        browser.write_dos_file(source, [CALIBRATION,
                                b"`r" + BLOCK * 2 + b"`)" + BLOCK * 2 + b"`$" + BLOCK * 2 + b"`y" + BLOCK * 2,
                                CALIBRATION])
        page = self.path("blink.html")
        with open(page, "wb") as out:
            subprocess.run([self.coded_page, source], stdout=out, check=True, timeout=60)
        blinking = {1: {0: 4, 1: 4, 2: 4, 3: 4, 6: 14, 7: 14}}
        steady = {1: {4: 14, 5: 14}}
        # The blink's phase at a given virtual time moves a little with the
        # load of the machine, so the shots span two periods: each shows the
        # blinking cells all lit or all dark, and both are seen.
        shots = {}
        for name, ms, reduced in [("250", 250, False), ("750", 750, False), ("1250", 1250, False),
                                  ("1750", 1750, False), ("still", 750, True)]:
            shot = self.path("blink-%s.png" % name)
            browser.screenshot(page, shot, width=900, height=300, virtual_ms=ms, reduced_motion=reduced)
            shots[name] = browser.png_pixels(shot)
        geometry = screen_geometry(shots["250"], 0, 2)
        seen = set()
        for name, picture in shots.items():
            for row, columns in steady.items():
                for column, colour in columns.items():
                    self.assertTrue(near(picture.pixel(*geometry.centre(row, column)), VGA[colour]), name)
            states = set()
            for row, columns in blinking.items():
                for column, colour in columns.items():
                    pixel = picture.pixel(*geometry.centre(row, column))
                    if near(pixel, VGA[colour]):
                        states.add("lit")
                    elif near(pixel, VGA[BLACK]):
                        states.add("dark")
                    else:
                        self.fail("%s: column %d is %s, neither %s nor black" % (name, column, pixel, VGA[colour]))
            self.assertEqual(len(states), 1, "%s: the blinking cells are not all in one state" % name)
            if name == "still":
                self.assertEqual(states, {"lit"}, "reduced motion: the blinking cells must stay lit")
            else:
                seen |= states
        self.assertEqual(seen, {"lit", "dark"}, "over two periods the blinking cells must show and hide")

    def test_every_page_passes_tidy_without_a_warning(self):
        pages = [self.news_page()[0]]
        browser.write_dos_file(self.path("empty.txt"), [])
        pages.append(self.tintview_page("empty.txt", "empty.html"))
        # Every byte but the line ends and the end of file, with every code.
        every_byte = bytes(b for b in range(256) if b not in (10, 13, 26))
        # A name with HTML's characters and bytes that are no UTF-8 for the title.
        odd_name = os.fsdecode(b"odd <&> \xe9.txt")
        browser.write_dos_file(self.path(odd_name), [every_byte, b"`" + b"`".join(c.encode() for c, _ in CODES) + b"x"])
        pages.append(self.tintview_page(odd_name, "bytes.html"))
        browser.write_dos_file(self.path("blink.txt"), [b"`rblink`$steady`yblink"])
        with open(self.path("blink.html"), "wb") as out:
            subprocess.run([self.coded_page, self.path("blink.txt")], stdout=out, check=True, timeout=60)
        pages.append(self.path("blink.html"))
        for page in pages:
            self.assertEqual(browser.tidy_findings(page), "", page)


if __name__ == "__main__":
    unittest.main()
