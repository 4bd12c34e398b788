"""Headless Chromium and HTML Tidy for the tests of our web pages.

Each call starts a fresh browser with a profile of its own in a scratch
folder, so that runs never share state and a test can run several at once.
The browser is found as $CHROMIUM, else `chromium` on PATH; tidy as $TIDY,
else `tidy` on PATH.

Screenshots are read with png_pixels(): PNG decoded with zlib alone (8-bit
RGB or RGBA, not interlaced, as Chromium writes them); screen_geometry finds
the cells of a screen in them, and VGA holds the colours the cells must show.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

# Flags for a browser that must not reach the network, nor keep anything.
QUIET_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
    "--force-device-scale-factor=1",
]

BROWSER_TIMEOUT_S = 60


def find_program(variable, name):
    """The program named by the environment variable, else found on PATH; None when missing."""
    given = os.environ.get(variable)
    if given:
        return given
    return shutil.which(name)


def chromium_path():
    return find_program("CHROMIUM", "chromium")


def tidy_path():
    return find_program("TIDY", "tidy")


def run_browser(page, extra):
    """Runs the browser headless on the page (a path) with the extra flags; its standard output."""
    chromium = chromium_path()
    if chromium is None:
        raise RuntimeError("chromium not found (set CHROMIUM or put it on PATH)")
    with tempfile.TemporaryDirectory(prefix="zyn-browser-") as profile:
        flags = [chromium] + QUIET_FLAGS + ["--user-data-dir=" + profile]
        # Chromium will not start as root with its sandbox on.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags += extra
        flags.append("file://" + os.path.abspath(page))
        done = subprocess.run(flags, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=BROWSER_TIMEOUT_S, check=False)
        if done.returncode != 0:
            raise RuntimeError("chromium failed (%d): %s" % (done.returncode,
                                                            done.stderr.decode(errors="replace")[-2000:]))
        return done.stdout


def screenshot(page, png, width=800, height=600, virtual_ms=None, reduced_motion=False):
    """Takes a screenshot of the page's first width x height pixels into the PNG file.

    virtual_ms: the page's clock runs that many milliseconds of virtual time
    before the picture is taken (animations included), however long that
    takes for real. reduced_motion: the reader prefers reduced motion.
    """
    extra = ["--window-size=%d,%d" % (width, height), "--screenshot=" + os.path.abspath(png)]
    if virtual_ms is not None:
        extra.append("--virtual-time-budget=%d" % virtual_ms)
    if reduced_motion:
        extra.append("--force-prefers-reduced-motion")
    run_browser(page, extra)
    if not os.path.exists(png):
        raise RuntimeError("chromium wrote no screenshot of " + page)


def dump_dom(page, virtual_ms=1000):
    """The page's document as the browser holds it after its scripts (if any) ran."""
    return run_browser(page, ["--dump-dom", "--virtual-time-budget=%d" % virtual_ms]).decode("utf-8")


def tidy_findings(page, warnings=True):
    """What HTML Tidy finds wrong with the page: its errors, and its warnings
    too unless `warnings` is false; empty when it found nothing."""
    tidy = tidy_path()
    if tidy is None:
        raise RuntimeError("tidy not found (set TIDY or put it on PATH)")
    done = subprocess.run([tidy, "-quiet", "-errors", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)
    # Exit status 1: warnings only; 2: errors.
    if done.returncode >= (1 if warnings else 2):
        return done.stderr.decode(errors="replace") or "tidy ended with status %d" % done.returncode
    return ""


# The standard VGA text palette, by PC colour number.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

class screen_geometry:
    """Where the screen's cells are in a screenshot, read off two white
    calibration rows of full blocks at known screen rows, `columns` cells
    wide, starting at the screen's column `first_column`."""

    def __init__(self, picture, first_row, last_row, columns=80, first_column=0):
        white = VGA[15]
        bands = []  # (top, bottom, left, right) of each run of white rows
        for y in range(picture.height):
            xs = [x for x in range(0, picture.width, 2) if picture.pixel(x, y) == white]
            if len(xs) < 300:
                continue
            if bands and bands[-1][1] == y - 1:
                top, _, left, right = bands[-1]
                bands[-1] = (top, y, min(left, xs[0]), max(right, xs[-1]))
            else:
                bands.append((y, y, xs[0], xs[-1]))
        if len(bands) != 2:
            raise AssertionError("expected two white calibration rows, found %d" % len(bands))
        (top, _, _, _), (last_top, _, _, _) = bands
        # Across the middle of the first row: the blocks from the first run
        # of white as wide as a few pixels (a glyph's stroke before them is
        # thinner) to the last white pixel.
        middle = (top + bands[0][1]) // 2
        lit = [picture.pixel(x, middle) == white for x in range(picture.width)]
        left = next(x for x in range(picture.width - 5) if all(lit[x:x + 5]))
        right = max(x for x in range(picture.width) if lit[x])
        self.cell_width = (right + 1 - left) / float(columns)
        self.left = left - first_column * self.cell_width
        self.row_height = (last_top - top) / float(last_row - first_row)
        self.top = top - first_row * self.row_height

    def centre(self, row, column):
        return (int(self.left + (column + 0.5) * self.cell_width), int(self.top + (row + 0.5) * self.row_height))

    def cell_pixels(self, picture, row, column):
        x0 = int(self.left + column * self.cell_width) + 1
        y0 = int(self.top + row * self.row_height) + 1
        return [picture.pixel(x, y) for y in range(y0, int(y0 + self.row_height) - 2)
                for x in range(x0, int(x0 + self.cell_width) - 2)]


def near(pixel, colour, tolerance=6):
    """True when each channel of the pixel is within the tolerance of the colour's."""
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


# Each basic code character with the colour it selects.
CODES = [("1", 1), ("2", 2), ("3", 3), ("4", 4), ("5", 5), ("6", 6), ("7", 7), ("8", 8), ("9", 9),
         ("0", 10), ("!", 11), ("@", 12), ("#", 13), ("$", 14), ("%", 15)]

BLOCK = b"\xdb"  # code page 437's full block: a cell filled with its colour

# The title a script in a page would set if it ran, and lines of markup that would run one.
RAN = "script ran"
MARKUP_LINES = [
    b"<script>document.title='" + RAN.encode() + b"'</script> & <b>bold</b>",
    b"<img src=x onerror=\"document.title='" + RAN.encode() + b"'\"> &amp; &lt;",
]


def write_dos_file(path, lines):
    """Writes the lines (bytes) as a DOS text file: each ended by CR LF."""
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))


class scratch_test(unittest.TestCase):
    """A test with a scratch folder of its own, `self.dir`, removed afterwards."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="zyn-pages-")
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)


class Picture:
    """A decoded picture: width, height and rows of (r, g, b) tuples."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[y][x]


def _unfilter(filtered, width, height, channels):
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = filtered[at]
        line = bytearray(filtered[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def png_pixels(path):
    """Decodes an 8-bit RGB or RGBA PNG file into a Picture."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG file")
    at = 8
    idat = []
    width = height = channels = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("%s: only 8-bit RGB or RGBA PNG without interlace is read" % path)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if width is None:
        raise ValueError(path + " has no header")
    return Picture(width, height, _unfilter(zlib.decompress(b"".join(idat)), width, height, channels))


def main(arguments):
    """python3 tests/browser/browser.py PAGE PNG [WIDTH HEIGHT]: a screenshot of the page."""
    if len(arguments) not in (2, 4):
        print("usage: browser.py PAGE PNG [WIDTH HEIGHT]", file=sys.stderr)
        return 2
    size = [int(n) for n in arguments[2:]] or [800, 600]
    screenshot(arguments[0], arguments[1], size[0], size[1], virtual_ms=100)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
