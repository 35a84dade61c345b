"""Renders practice-table scenes in headless Chromium and collects their truth log.

    with PracticeTable() as table:
        events = table.render("scene=betting&seed=3", "/tmp/betting.png")
"""

import json
import os
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PAGE_SIZE = (760, 520)

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
    "--force-device-scale-factor=1", "--force-color-profile=srgb", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--disable-default-apps", "--disable-quic", "--test-type",
    "--virtual-time-budget=4000",
]


def chromium_binary():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("Chromium is not installed (apt-get install chromium)")


class PracticeTable:
    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="practice-table-")
        self.log = os.path.join(self.directory, "truth.log")
        self.server = None
        self.url = None

    def __enter__(self):
        self.server = subprocess.Popen(
            [os.path.join(ROOT, "serve"), "--port", "0", "--log", self.log],
            stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline().strip()
        if not line.startswith("serving on "):
            raise RuntimeError(f"the practice-table server did not start: {line!r}")
        self.url = line[len("serving on "):]
        return self

    def __exit__(self, *exc):
        if self.server:
            self.server.terminate()
            self.server.wait(timeout=10)
            self.server.stdout.close()
        shutil.rmtree(self.directory, ignore_errors=True)

    def events(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def render(self, query, png_path, size=PAGE_SIZE):
        """Screenshots the page with `query` into png_path; returns the events it logged."""
        open(self.log, "w").close()
        profile = tempfile.mkdtemp(prefix="chromium-", dir=self.directory)
        command = [chromium_binary(), *CHROMIUM_FLAGS, f"--user-data-dir={profile}",
                   f"--window-size={size[0]},{size[1]}", f"--screenshot={os.path.abspath(png_path)}",
                   f"{self.url}?{query}"]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        # The page posts its events as it draws; wait until the first screen is in.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            events = self.events()
            if any(e.get("ev") == "layout" for e in events) and any(e.get("ev") == "screen" for e in events):
                time.sleep(0.2)
                return self.events()
            time.sleep(0.05)
        raise RuntimeError(f"no truth log for {query}")
