#!/usr/bin/env python3
"""kinema serve's page in headless Chromium (Debian's chromium, chromium-driver, python3-selenium),
driven as a person drives it: pick a kernel, show its path, drag a handle and see the plot change,
read a sample's bits under the pointer and hold them to what `kinema call` prints, type bits and
nudge by one ulp, copy the kinema call line and run it, undo, reopen the URL, compare two modules.
With --screenshot, a picture of the page is saved there (the gallery's).

    serve_browser_test.py --tool KINEMA --module MODULE --work DIR [--reference MODULE] [--screenshot PNG]
"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from serve_support import Server, kinema_call  # noqa: E402

options = None
Flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync", "--window-size=1400,1000"]


def browser(work):
    chrome = webdriver.ChromeOptions()
    for flag in Flags:
        chrome.add_argument(flag)
    chrome.add_argument("--user-data-dir=" + tempfile.mkdtemp(dir=work))
    chrome.binary_location = "/usr/bin/chromium"
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=chrome)


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pathlib.Path(options.work).mkdir(parents=True, exist_ok=True)
        extra = ["--compare", options.reference] if options.reference else []
        cls.server = Server(options.tool, options.module, *extra).__enter__()
        cls.driver = browser(options.work)
        cls.url = f"http://127.0.0.1:{cls.server.port}/"

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.__exit__(None, None, None)

    def wait(self, condition, message, seconds=20):
        return WebDriverWait(self.driver, seconds).until(lambda d: condition(), message)

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def state(self):
        fragment = urllib.parse.urlparse(self.driver.current_url).fragment
        return json.loads(urllib.parse.unquote(fragment))

    def curve(self):
        return [line.get_attribute("points") for line in self.driver.find_elements(By.CSS_SELECTOR, "#plot polyline.current")]

    def settled(self):
        """Waits until the page has no request in flight and the call shown is the state's."""
        def done():
            lines = self.element("result-lines").text
            return lines.startswith("kernel = " + self.state()["kernel"].replace("_2", "")) and \
                self.driver.execute_script("return !inFlight")
        self.wait(done, "the page did not settle")

    def component_input(self, parameter_index, component=0):
        return self.driver.find_element(
            By.CSS_SELECTOR, f'#parameter-rows .component[data-argument="{parameter_index}"][data-component="{component}"] input[type=text]')

    def test_a_person_s_session(self):
        d = self.driver
        d.get(self.url)
        self.wait(lambda: self.curve(), "the first plot did not appear")
        self.assertEqual(d.get_log("browser"), [])

        # Pick a kernel by family and show its path in the plane.
        Select(self.element("family")).select_by_visible_text("Curves and paths")
        Select(self.element("kernel")).select_by_visible_text("CubicBezierPoint")
        self.wait(lambda: self.state()["kernel"] == "CubicBezierPoint", "the kernel was not picked")
        self.settled()
        self.wait(lambda: "out|path" in [o.get_attribute("value") for o in Select(self.element("show")).options], "no path option")
        Select(self.element("show")).select_by_value("out|path")
        self.wait(lambda: len(d.find_elements(By.CSS_SELECTOR, "#plot .handle")) == 4, "no handles on the path")
        self.settled()

        # Drag the second control point: the plot is recomputed by the module and changes.
        before_state, before_curve = self.state(), self.curve()
        handle = d.find_elements(By.CSS_SELECTOR, "#plot .handle")[1]
        ActionChains(d).click_and_hold(handle).move_by_offset(0, -40).move_by_offset(0, -40).release().perform()
        self.wait(lambda: self.state()["args"][1] != before_state["args"][1], "dragging moved no control point")
        self.settled()
        self.wait(lambda: self.curve() != before_curve, "the plot did not change after the drag")
        after_drag = self.state()

        # The value under the pointer carries the bits kinema call prints for the same arguments.
        plot = self.element("plot")
        ActionChains(d).move_to_element_with_offset(plot, 30, 10).perform()
        self.wait(lambda: "[0x" in self.element("readout").text, "no bits under the pointer")
        readout = self.element("readout").text.splitlines()
        t_bits = readout[0].split("[")[1].rstrip("]")
        arguments = list(after_drag["args"])
        arguments[4] = t_bits
        code, lines = kinema_call(options.tool, options.module, "CubicBezierPoint", arguments)
        self.assertEqual(code, 0)
        out_line = next(line for line in lines if line.startswith("out = "))
        shown_bits = [part.split("[")[1].rstrip("]") for part in readout[1].split(" = ", 1)[1].split(", ")]
        self.assertEqual("[" + ",".join(shown_bits) + "]", out_line[out_line.index("["):])

        # The copied kinema call line reproduces the call shown.
        Select(self.element("copy-format")).select_by_value("kinema")
        copied = self.element("copy-text").get_attribute("value")
        result = subprocess.run([options.tool] + shlex.split(copied)[1:], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.stdout.strip(), self.element("result-lines").text.strip())

        # Undo restores the state before the drag, and its plot.
        self.element("undo").click()
        self.wait(lambda: self.state()["args"] == before_state["args"], "undo did not restore the arguments")
        self.settled()
        self.wait(lambda: self.curve() == before_curve, "undo did not restore the plot")
        self.element("redo").click()
        self.wait(lambda: self.state()["args"] == after_drag["args"], "redo did not bring the drag back")
        self.settled()
        reopened_lines = self.element("result-lines").text

        # Type t as bits, then nudge it up by one ulp with Alt+ArrowUp.
        t = self.component_input(4)
        t.send_keys(Keys.CONTROL, "a")
        t.send_keys("0x3F400000", Keys.TAB)
        self.wait(lambda: self.state()["args"][4] == "0x3F400000", "typed bits were not taken")
        self.settled()
        echo = t.find_element(By.XPATH, "../output")
        self.wait(lambda: echo.text == "= 0.75 [0x3F400000]", "the bits typed were not echoed")
        t.send_keys(Keys.ALT, Keys.ARROW_UP)
        self.wait(lambda: self.state()["args"][4] == "0x3F400001", "Alt+ArrowUp did not step one ulp")
        self.settled()
        self.wait(lambda: echo.text == "= 0.75000006 [0x3F400001]", "the nudged value was not echoed")

        # The URL reopens the same state in a fresh page.
        url = d.current_url
        expected_state = self.state()
        expected_lines = self.element("result-lines").text
        d.get("about:blank")
        d.get(url)
        self.wait(lambda: self.curve(), "the reopened page drew nothing")
        self.settled()
        self.assertEqual(self.state(), expected_state)
        self.assertEqual(self.element("result-lines").text, expected_lines)
        self.assertNotEqual(expected_lines, reopened_lines)

        # Compare with the other module: the reference build gives the same bits.
        if options.reference:
            self.element("compare-module").click()
            self.wait(lambda: "differ in bits from" in self.element("diff-count").text, "no comparison shown")
            self.assertTrue(self.element("diff-count").text.startswith("0 of "))

    def test_every_control_is_labelled_and_reachable_by_keyboard(self):
        d = self.driver
        d.get(self.url)
        self.wait(lambda: self.curve(), "the first plot did not appear")
        unlabelled = d.execute_script("""
            return [...document.querySelectorAll('input, select, button, textarea')].filter(e => !e.hidden &&
              !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim()).map(e => e.outerHTML);""")
        self.assertEqual(unlabelled, [])
        self.assertEqual(d.execute_script("return [...document.querySelectorAll('[tabindex]')].filter(e => e.tabIndex < 0).length"), 0)

    def test_a_screenshot_for_the_gallery(self):
        if not options.screenshot:
            self.skipTest("no --screenshot")
        d = self.driver
        d.get(self.url)
        self.wait(lambda: self.curve(), "the first plot did not appear")
        Select(self.element("preset")).select_by_visible_text("Cubic Bezier S-bend")
        self.wait(lambda: len(d.find_elements(By.CSS_SELECTOR, "#plot .handle")) == 4, "no handles on the path")
        self.settled()
        self.element("pin").click()
        handle = d.find_elements(By.CSS_SELECTOR, "#plot .handle")[2]
        ActionChains(d).click_and_hold(handle).move_by_offset(30, -50).release().perform()
        self.settled()
        ActionChains(d).move_to_element_with_offset(self.element("plot"), 60, -20).perform()
        self.wait(lambda: "[0x" in self.element("readout").text, "no bits under the pointer")
        pathlib.Path(options.screenshot).parent.mkdir(parents=True, exist_ok=True)
        self.assertTrue(d.save_screenshot(options.screenshot))


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--reference")
    parser.add_argument("--screenshot")
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
