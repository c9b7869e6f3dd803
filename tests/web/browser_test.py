#!/usr/bin/env python3
"""The web view in a real headless Chromium: log in, search, open a batch and read its sheets,
download its certificate and read it back, switch the language, and a picture of the batch page
that is not blank. A stored serial made of markup shows as text.

    browser_test.py --web VARNOT_WEB --batches VARNOT_DEMO_BATCHES
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
HOSTILE = "<i>X1</i>'\"&"


def png_colours(data):
    """The distinct colours of an 8-bit RGB(A) PNG, non-interlaced (what Chromium writes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        for x in range(0, stride, channels * 7):
            colours.add(bytes(row[x:x + 3]))
        previous = row
    return colours


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="varnot-web-browser-")
        odbc = os.path.join(cls.dir, "odbc")
        os.makedirs(odbc)
        with open(os.path.join(odbc, "odbcinst.ini"), "w") as f:
            f.write("[ODBC]\nPooling = No\n\n[SQLite3]\nDriver = /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n")
        with open(os.path.join(odbc, "odbc.ini"), "w") as f:
            f.write("[result]\nDriver = SQLite3\nDatabase = %s\nTimeout = 5000\nJournalMode = WAL\n"
                    % os.path.join(cls.dir, "result.db"))
        env = dict(os.environ, ODBCSYSINI=odbc, ODBCINI=os.path.join(odbc, "odbc.ini"), QT_QPA_PLATFORM="offscreen")
        subprocess.run([ARGS.batches, "--count", "12", "--batch", HOSTILE + ",KDB-520VF,L1,IQ1"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        accounts = os.path.join(cls.dir, "accounts")
        subprocess.run([ARGS.web, "--add-user", "qa", "--accounts", accounts], input=b"secret horse\n",
                       env=env, check=True, stdout=subprocess.DEVNULL)
        cls.server = subprocess.Popen([ARGS.web, "--listen", "127.0.0.1:0", "--login", "--accounts", accounts],
                                      env=env, stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        if not line.startswith("varnot-web: http://"):
            cls.server.kill()
            raise RuntimeError("the web view did not start: " + line)
        cls.base = line.split()[1].rstrip("/")
        cls.downloads = os.path.join(cls.dir, "downloads")
        os.makedirs(cls.downloads)
        options = webdriver.ChromeOptions()
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1400,1000",
                  "--lang=zh-CN"):
            options.add_argument(a)
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False,
                                                  "intl.accept_languages": "zh-CN,zh"})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.wait = WebDriverWait(cls.driver, 60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait(60)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_a_whole_visit(self):
        d, wait = self.driver, self.wait
        # Nothing but the log-in without a session.
        d.get(self.base + "/")
        wait.until(lambda d: d.current_url.endswith("/login"))
        d.find_element(By.ID, "user").send_keys("qa")
        d.find_element(By.ID, "password").send_keys("secret horse")
        d.find_element(By.ID, "login").click()
        wait.until(lambda d: d.find_elements(By.ID, "batches"))
        rows = d.find_elements(By.CSS_SELECTOR, "#batches tbody tr")
        self.assertEqual(len(rows), 13)

        # Search by a part of a serial.
        box = d.find_element(By.NAME, "serial")
        box.clear()
        box.send_keys("-0000")
        d.find_element(By.ID, "search").click()
        wait.until(lambda d: "serial=-0000" in d.current_url)
        serials = [a.text for a in d.find_elements(By.CSS_SELECTOR, "#batches tbody td:first-child a")]
        self.assertEqual(len(serials), 10)
        self.assertTrue(all("-0000" in s for s in serials), serials)

        # Open the newest, read its sheets: captions, six columns in pairs, judgements.
        d.find_element(By.CSS_SELECTOR, "#batches tbody td:first-child a").click()
        wait.until(lambda d: d.find_elements(By.ID, "sheets"))
        table = d.find_element(By.ID, "sheets")
        heads = [th.text for th in table.find_elements(By.CSS_SELECTOR, "tr:first-child th")]
        self.assertEqual(heads, ["片号", "1 水煮前", "1' 水煮后", "2 水煮前", "2' 水煮后", "3 水煮前", "3' 水煮后"])
        judged = [td.text for td in table.find_elements(By.CSS_SELECTOR, "tr:last-child td")]
        self.assertEqual(len(judged), 6)
        self.assertTrue(set(judged) <= {"合格", "不合格"}, judged)
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#curves svg polyline")), 6)
        serial = d.find_element(By.ID, "serial").text

        shot = os.path.join(self.dir, "batch.png")
        self.assertTrue(d.save_screenshot(shot))
        with open(shot, "rb") as f:
            self.assertGreater(len(png_colours(f.read())), 5, "the picture of the batch page is blank")

        # The certificate, downloaded and read back.
        d.find_element(By.ID, "certificate").click()
        pdfs = wait.until(lambda d: [f for f in os.listdir(self.downloads) if f.endswith(".pdf")])
        text = subprocess.run(["pdftotext", "-layout", os.path.join(self.downloads, pdfs[0]), "-"],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("铝箔批次合格证", text)
        self.assertIn(serial, text)

        # English by the switch, kept from page to page.
        d.find_element(By.ID, "lang-en").click()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "html").get_attribute("lang") == "en")
        heads = [th.text for th in d.find_elements(By.CSS_SELECTOR, "#sheets tr:first-child th")]
        self.assertEqual(heads[:2], ["Sheet", "1 before boiling"])
        d.get(self.base + "/")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "nav a").text, "Batch search")

        # A serial of markup is shown as its text, nothing of it made an element.
        box = d.find_element(By.NAME, "serial")
        box.clear()
        box.send_keys("X1</I>")
        d.find_element(By.ID, "search").click()
        wait.until(lambda d: "serial=" in d.current_url)
        links = d.find_elements(By.CSS_SELECTOR, "#batches tbody td:first-child a")
        self.assertEqual([a.text for a in links], [HOSTILE.upper()])
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "main i"), [])
        links[0].click()
        wait.until(lambda d: d.find_elements(By.ID, "serial"))
        self.assertEqual(d.find_element(By.ID, "serial").text, HOSTILE.upper())
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "main i"), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--batches", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
