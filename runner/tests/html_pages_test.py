#!/usr/bin/env python3
"""The pages of --export-html, end to end: made by the real programs, then checked as files
(well-formed, nothing from elsewhere, a chart and a table, outside texts escaped, the size limit)
and, with --browser, opened in headless Chromium, whose DOM must hold the figures that the
program's JSON holds and whose screenshot must not be blank.

  html_pages_test.py [--browser] QUORVEX_RUN
  html_pages_test.py [--browser] --cluster MPIEXEC QUORVEX_RUN_MPI

With --browser and no Chromium, the file checks run and it exits 77 (a skip, for CTest) with the
reason on standard output.
"""

import argparse
import html
import html.parser
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
HOSTILE_LABEL = "<script>alert(1)</script>"
VOID_ELEMENTS = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                 "source", "track", "wbr"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)
    return condition


class PageParser(html.parser.HTMLParser):
    """Checks that every element is closed in order, and gathers the text, the scripts and the
    attributes that could fetch something."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.errors = []
        self.text = []
        self.scripts = []
        self.references = []
        self.counts = {}

    def handle_starttag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1
        for name, value in attrs:
            if name in ("src", "href", "srcset", "data", "action", "poster", "xlink:href"):
                self.references.append(f"<{tag} {name}={value!r}>")
            if name == "style" and value and "url(" in value:
                self.references.append(f"<{tag} style={value!r}>")
        if tag in ("link", "iframe", "object", "embed", "img", "image", "use", "base"):
            self.references.append(f"<{tag}>")
        if tag not in VOID_ELEMENTS:
            self.open.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID_ELEMENTS:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag in VOID_ELEMENTS:
            return
        if not self.open or self.open[-1][0] != tag:
            expected = self.open[-1] if self.open else ("nothing", self.getpos())
            self.errors.append(f"</{tag}> at {self.getpos()} closes {expected[0]} of {expected[1]}")
            return
        self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1][0] == "script":
            self.scripts.append(data)
        elif self.open and self.open[-1][0] == "style":
            if "url(" in data or "@import" in data:
                self.references.append("style: " + data[:60])
        else:
            self.text.append(data)


def parse_page(text):
    parser = PageParser()
    parser.feed(text)
    parser.close()
    return parser


def grouped(digits):
    return f"{int(digits):,}"


def ms(us):
    return f"{us / 1000:.3f}"


def check_file(name, path, limit_bytes, figures):
    """The page as a file: well-formed, self-contained, with a chart and a table."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    size = os.path.getsize(path)
    print(f"{name}: {size} bytes")
    check(size < limit_bytes, f"{name}: {size} bytes, not under {limit_bytes}")
    check(text.startswith("<!DOCTYPE html>"), f"{name}: no doctype")
    page = parse_page(text)
    check(not page.errors, f"{name}: not well-formed: {page.errors[:3]}")
    check(not page.open, f"{name}: elements left open: {page.open[:3]}")
    check(not page.references, f"{name}: refers to outside things: {page.references[:3]}")
    check(re.search(r"https?:|file:|ftp:", text, re.I) is None, f"{name}: holds an address")
    check(page.counts.get("svg", 0) >= 1, f"{name}: no inline SVG chart")
    check(page.counts.get("table", 0) >= 1 and page.counts.get("th", 0) >= 1,
          f"{name}: no table with headers")
    check(page.counts.get("title", 0) >= 1 + page.counts.get("svg", 0),
          f"{name}: an SVG without its <title>")
    check(page.counts.get("script", 0) <= 1, f"{name}: more than the one sorting script")
    for script in page.scripts:
        check("alert" not in script, f"{name}: a script holds outside text")
    shown = "".join(page.text)
    for figure in figures:
        check(figure in shown, f"{name}: the file does not show {figure!r}")
    return text, shown


def chromium_command():
    found = os.environ.get("QUORVEX_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    return found


def browser(chromium, profile, *arguments):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}"]
    # Chromium will not start as root without it; it turns off its sandbox, so only then.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")
    command += arguments
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def png_pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG as bytes, one pixel every `channels` bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"an unexpected PNG: depth {depth}, colour type {colour}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def dark_share(path):
    """The share of pixels darker than mid-grey: text, axes and marks on a white page."""
    width, height, channels, rows = png_pixels(path)
    dark = 0
    for row in rows[::2]:
        for x in range(0, width * channels, channels * 2):
            if row[x] + row[x + 1] + row[x + 2] < 3 * 128:
                dark += 1
    return dark / ((height // 2 or 1) * (width // 2 or 1))


def screenshot(chromium, folder, name, url):
    profile = tempfile.mkdtemp(dir=folder)
    picture = os.path.join(folder, name + ".png")
    taken = browser(chromium, profile, "--window-size=900,1200", f"--screenshot={picture}", url)
    if not check(taken.returncode == 0 and os.path.exists(picture),
                 f"{name}: no screenshot: {taken.stderr[-400:]}"):
        return None
    return picture


def check_in_browser(chromium, folder, name, path, figures):
    url = "file://" + os.path.abspath(path)
    dumped = browser(chromium, tempfile.mkdtemp(dir=folder), "--dump-dom", url)
    if check(dumped.returncode == 0 and "<svg" in dumped.stdout,
             f"{name}: no DOM from Chromium: {dumped.stderr[-400:]}"):
        dom = parse_page(dumped.stdout)
        check(not dom.errors, f"{name}: Chromium's DOM is not well-formed: {dom.errors[:3]}")
        shown = "".join(dom.text)
        for figure in figures:
            check(figure in shown, f"{name}: Chromium's DOM does not show {figure!r}")
    picture = screenshot(chromium, folder, name, url)
    if picture:
        share = dark_share(picture)
        print(f"{name}: {share:.1%} of the screenshot is dark")
        check(0.005 < share < 0.5, f"{name}: the screenshot looks blank ({share:.2%} dark)")
        keep = os.environ.get("QUORVEX_SCREENSHOTS")
        if keep:
            shutil.copy(picture, os.path.join(keep, name + ".png"))
        # The script only sorts on a click: without it the page looks the same, pixel for pixel.
        # (Headless Chromium's --dump-dom and --screenshot need scripts on, so the page is
        # taken again without its script element.)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        unscripted = os.path.join(folder, name + "-without-script.html")
        with open(unscripted, "w", encoding="utf-8") as f:
            f.write(re.sub(r"<script>.*?</script>", "", text, flags=re.S))
        plain = screenshot(chromium, folder, name + "-without-script",
                           "file://" + os.path.abspath(unscripted))
        if plain:
            check(png_pixels(plain)[3] == png_pixels(picture)[3],
                  f"{name}: the page looks different without its script")


def run(command, env):
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=240)
    if done.returncode != 0:
        print(f"FAILED: {shlex.join(command)} ended with {done.returncode}:\n{done.stderr}")
        sys.exit(1)
    return done.stdout


def result_figures(result):
    return [f"N = {result['n']}", grouped(result["permutations"]),
            ms(result["stats"]["runTimeUs"]["median"]) + " ms"]


def runner_pages(runner, folder, env):
    """Every kind of page of quorvex-run, with its file, its size limit and its figures."""
    page = lambda name: os.path.join(folder, name + ".html")
    pages = []
    first = json.loads(run([runner, "-n", "8", "-t", "2", "-r", "5", "--json", "--save",
                            "--label", HOSTILE_LABEL, "--export-html", page("result")], env))
    pages.append(("result", 300_000, result_figures(first) + [HOSTILE_LABEL]))
    second = json.loads(run([runner, "-n", "8", "-t", "2", "-r", "100", "--json", "--save",
                             "--export-html", page("result-100-runs")], env))
    pages.append(("result-100-runs", 300_000, result_figures(second)))
    sweep = json.loads(run([runner, "--sweep", "-n", "8", "-t", "4", "-r", "3", "--json",
                            "--export-html", page("sweep")], env))
    pages.append(("sweep", 300_000, [f"N = {sweep['n']}", grouped(sweep["permutations"])] +
                  [ms(row["medianRunUs"]) for row in sweep["rows"]]))
    shown = json.loads(run([runner, "--show", "1", "--json", "--export-html", page("show")], env))
    pages.append(("show", 300_000, result_figures(shown) + [HOSTILE_LABEL]))
    compared = json.loads(run([runner, "--compare", "1", "2", "--json", "--export-html",
                               page("comparison")], env))
    pages.append(("comparison", 300_000,
                  [ms(compared["baseline"]["medianUs"]), ms(compared["contender"]["medianUs"]),
                   f"p = {compared['pValue']:.3f}" if compared["pValue"] >= 0.001 else "p < 0.001",
                   HOSTILE_LABEL]))
    listed = json.loads(run([runner, "--history", "--json", "--export-html", page("history")],
                            env))
    pages.append(("history", 2_000_000,
                  [ms(entry["medianUs"]) for entry in listed] + [HOSTILE_LABEL]))
    return pages


def cluster_pages(mpiexec, runner_mpi, folder, env):
    path = os.path.join(folder, "cluster.html")
    envelope = json.loads(run(shlex.split(mpiexec) + [runner_mpi, "-n", "8", "-t", "1", "-r", "3",
                                                      "--json", "--export-html", path], env))
    return [("cluster", 300_000, result_figures(envelope["result"]) + ["Cluster"])]


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--browser", action="store_true")
    arguments.add_argument("--cluster", nargs=2, metavar=("MPIEXEC", "QUORVEX_RUN_MPI"))
    arguments.add_argument("runner", nargs="?")
    options = arguments.parse_args()

    chromium = chromium_command()
    with tempfile.TemporaryDirectory(prefix="quorvex_html_") as folder:
        env = dict(os.environ, QUORVEX_HISTORY=os.path.join(folder, "history.sqlite"))
        if options.cluster:
            pages = cluster_pages(options.cluster[0], options.cluster[1], folder, env)
        else:
            pages = runner_pages(options.runner, folder, env)
        for name, limit, figures in pages:
            path = os.path.join(folder, name + ".html")
            text, _ = check_file(name, path, limit, figures)
            if HOSTILE_LABEL in "".join(figures):
                # The label is there as text, never as markup.
                check(html.escape(HOSTILE_LABEL) in text or
                      "&lt;script&gt;alert(1)&lt;/script&gt;" in text,
                      f"{name}: the label is not escaped")
                check(HOSTILE_LABEL not in text, f"{name}: the label is markup")
            if options.browser and chromium:
                check_in_browser(chromium, folder, name, path, figures)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    if options.browser and not chromium:
        print("SKIPPED: no chromium on PATH (nor QUORVEX_CHROMIUM): the pages passed the file "
              "checks but were not opened in a browser; scripts/install-deps.sh test installs it")
        return SKIPPED
    print("all pages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
