"""zyntest --explore --html in a real browser: headless Chromium's screenshots
show each colour where the codes put it, on a screen's page (the run's output
as the terminal showed it) and on the script's page (the source, each code in
the colour it sets, a line no run reached marked); every link of every page
leads to a page and a place that exist; markup in a script stays text and no
script of it runs; every page passes `tidy -errors` without an error or a
warning; the pages are the same bytes for one worker and for four.

Environment: ZYNTEST (the built zyntest), EXAMPLES (the folder of the bundled
example scripts); CHROMIUM and TIDY as browser.py reads them.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

BLACK = 0

# A white row as wide as a screen row with the blank a text line ends with.
CALIBRATION = b"`%" + browser.BLOCK * 79
# The blinking codes of script text, and a steady code between them.
BLINKING = b"`r" + browser.BLOCK * 2 + b"`)" + browser.BLOCK * 2 + b"`$" + browser.BLOCK * 2 + b"`y" + browser.BLOCK * 2

# A script with a problem (a label that is missing), a condition, a draw, a
# clear of the screen and a line that no run reaches.
PROBLEMS = b"\r\n".join([
    b"@IF@ USER1>0 `2Welcome back.", b"@YESNO@", b"@##Y", b"@GOTO@ @#NOWHERE", b"@##N", b"@RANDOM@ 2", b"@##1",
    b"`4one", b"@MORE@", b"@##2", b"@CLEAR@", b"`5two", b"@END@", b"never"]) + b"\r\n"


def colour_fixture():
    """The lines of the script of the colour checks (one screen, then the
    pause of the end), and the colour of each block cell checked on the
    screen: {(row, column): colour}, and on the source: {(line, column): colour}."""
    lines = [CALIBRATION]
    screen = {}
    source = {}
    for code, colour in browser.CODES:
        line = len(lines) + 1
        lines.append(b"`" + code.encode() + browser.BLOCK * 4 + b" WM#")
        for k in range(4):
            screen[(line - 1, k)] = colour
            source[(line, 2 + k)] = colour
        screen[(line - 1, 4)] = BLACK
    line = len(lines) + 1
    lines.append(BLINKING)
    for k, colour in enumerate([4, 4, 4, 4, 14, 14, 14, 14]):
        screen[(line - 1, k)] = colour
        source[(line, 2 + k + 2 * (k // 2))] = colour
    lines.append(CALIBRATION)
    lines += [b"@MORE@", b"@END@", b"never reached"]
    return lines, screen, source


def href_targets(page):
    """The links of a page: (file, fragment or None) of each href."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    targets = []
    for href in re.findall(r'href="([^"]*)"', text):
        name, _, fragment = href.partition("#")
        targets.append((name, fragment or None))
    return targets


class explore_pages(browser.scratch_test):
    def setUp(self):
        super().setUp()
        self.zyntest = os.environ["ZYNTEST"]
        self.examples = os.environ["EXAMPLES"]

    def explore(self, script, pages, *options, workers="1"):
        """zyntest --explore --html=PAGES [OPTIONS] SCRIPT in the scratch folder; the folder of the pages."""
        env = dict(os.environ, ZYNTEST_WORKERS=workers)
        seeds = [] if any(o.startswith("--seeds=") for o in options) else ["--seed=1"]
        done = subprocess.run([self.zyntest, "--explore", "--html=" + pages] + seeds + list(options) + [script],
                              cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60, check=False)
        self.assertIn(done.returncode, (0, 1), done.stderr.decode(errors="replace"))
        self.assertTrue(done.stdout.startswith(b"Exploration of "), done.stdout[:200])
        return os.path.join(self.dir, pages)

    def example(self, name):
        shutil.copy(os.path.join(self.examples, name), self.path(name))
        return name

    def sites(self):
        """The pages of the colour fixture, of the script with problems, and of both examples."""
        lines, _, _ = colour_fixture()
        browser.write_dos_file(self.path("colours.zyn"), lines)
        with open(self.path("problems.zyn"), "wb") as f:
            f.write(PROBLEMS)
        return [self.explore("colours.zyn", "colours"), self.explore("problems.zyn", "problems"),
                self.explore(self.example("tavern.zyn"), "tavern"),
                self.explore(self.example("demo.zyn"), "demo", "--seeds=1-3")]

    def pages_of(self, site):
        return sorted(os.path.join(site, name) for name in os.listdir(site) if name.endswith(".html"))

    def test_colours_are_where_the_codes_put_them(self):
        lines, screen_cells, source_cells = colour_fixture()
        browser.write_dos_file(self.path("colours.zyn"), lines)
        site = self.explore("colours.zyn", "colours")
        last_row = len(lines) - 4  # the second calibration row, on the screen and (from line 1) in the source

        # The screen: the run's output as the terminal showed it.
        shot = self.path("screen.png")
        browser.screenshot(os.path.join(site, "screen-1.html"), shot, width=900, height=800, reduced_motion=True)
        picture = browser.png_pixels(shot)
        geometry = browser.screen_geometry(picture, 0, last_row, columns=79)
        for (row, column), colour in sorted(screen_cells.items()):
            x, y = geometry.centre(row, column)
            self.assertTrue(browser.near(picture.pixel(x, y), browser.VGA[colour]),
                            "screen row %d column %d at (%d, %d): %s, expected colour %d %s" %
                            (row, column, x, y, picture.pixel(x, y), colour, browser.VGA[colour]))
        # The letters after each row's blocks: their pixels are the row's colour, over black.
        for index, (_, colour) in enumerate(browser.CODES):
            for column in (5, 6, 7):
                lit = [p for p in geometry.cell_pixels(picture, index + 1, column) if sum(p) > 60]
                self.assertTrue(lit, "screen row %d column %d is empty" % (index + 1, column))
                self.assertTrue(browser.near(max(lit, key=sum), browser.VGA[colour], 40),
                                "screen row %d column %d" % (index + 1, column))

        # The source: each code shown in the colour it sets, the text after it too.
        shot = self.path("source.png")
        browser.screenshot(os.path.join(site, "script-1.html"), shot, width=1200, height=900, reduced_motion=True)
        picture = browser.png_pixels(shot)
        geometry = browser.screen_geometry(picture, 1, last_row + 1, columns=79, first_column=2)
        for (line, column), colour in sorted(source_cells.items()):
            x, y = geometry.centre(line, column)
            self.assertTrue(browser.near(picture.pixel(x, y), browser.VGA[colour]),
                            "source line %d column %d at (%d, %d): %s, expected colour %d %s" %
                            (line, column, x, y, picture.pixel(x, y), colour, browser.VGA[colour]))
        # The line no run reached (the last, after the line that marks its
        # range) has its count on red; a line that runs reached on black.
        never = len(lines)
        for line, row, colour in [(never - 1, never - 1, BLACK), (never, never + 1, 4)]:
            y = geometry.centre(row, 0)[1]
            x = int(geometry.left - 4)
            self.assertTrue(browser.near(picture.pixel(x, y), browser.VGA[colour]),
                            "the count of line %d at (%d, %d): %s, expected %s" % (line, x, y, picture.pixel(x, y),
                                                                                  browser.VGA[colour]))

    def test_every_link_leads_to_a_page_and_a_place_that_exist(self):
        for site in self.sites():
            pages = self.pages_of(site)
            screens = [p for p in pages if os.path.basename(p).startswith("screen-")]
            self.assertTrue(screens, site)
            linked = set()
            for page in pages:
                for name, fragment in href_targets(page):
                    self.assertNotIn(":", name, "%s: a link out of the site: %s" % (page, name))
                    self.assertNotIn("/", name, "%s: a link out of the folder: %s" % (page, name))
                    target = os.path.join(site, name)
                    self.assertTrue(os.path.isfile(target), "%s links to %s, which is missing" % (page, name))
                    linked.add(name)
                    if fragment is not None:
                        with open(target, encoding="utf-8") as f:
                            self.assertIn('id="%s"' % fragment, f.read(), "%s links to %s#%s" % (page, name, fragment))
            # Every page is reached by a link of another.
            for page in pages:
                self.assertIn(os.path.basename(page), linked, page)

    def test_markup_in_a_script_is_text_and_no_script_runs(self):
        name = "odd <&> \u00e9.zyn"
        browser.write_dos_file(self.path(name), browser.MARKUP_LINES + [b"@IF@ GOLD<0 <b>x</b>", b"@MORE@"])
        site = self.explore(name, "markup")
        for page in ["index.html", "script-1.html", "screens.html", "screen-1.html"]:
            dom = browser.dump_dom(os.path.join(site, page))
            title = re.search(r"<title>(.*?)</title>", dom, re.S)
            self.assertIsNotNone(title, dom)
            self.assertNotIn(browser.RAN, title.group(1), page)
            self.assertIn("odd &lt;&amp;&gt; \u00e9.zyn", title.group(1), page)
            for element in ("<script", "<img", "<b>"):
                self.assertNotIn(element, dom, page)
            # The lines as typed (the document's text, escaped again by the dump).
            if page in ("script-1.html", "screen-1.html"):
                self.assertIn("&lt;script&gt;document.title='script ran'&lt;/script&gt; &amp; &lt;b&gt;bold&lt;/b&gt;",
                              dom, page)
                self.assertIn("&lt;img src=x onerror=\"document.title='script ran'\"&gt; &amp;amp; &amp;lt;", dom, page)

    def test_every_page_passes_tidy_without_a_warning(self):
        name = "odd <&> \u00e9.zyn"
        every_byte = bytes(b for b in range(256) if b not in (10, 13, 26))
        browser.write_dos_file(self.path(name), browser.MARKUP_LINES + [every_byte, b"@MORE@"])
        for site in self.sites() + [self.explore(name, "markup")]:
            for page in self.pages_of(site):
                self.assertEqual(browser.tidy_findings(page), "", page)

    def test_the_pages_are_the_same_for_one_worker_and_for_four(self):
        demo = self.example("demo.zyn")
        one = self.explore(demo, "one", "--seeds=1-60", workers="1")
        four = self.explore(demo, "four", "--seeds=1-60", workers="4")
        names = sorted(os.listdir(one))
        self.assertEqual(sorted(os.listdir(four)), names)
        self.assertGreater(len(names), 20)
        for name in names:
            with open(os.path.join(one, name), "rb") as a, open(os.path.join(four, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    unittest.main()
