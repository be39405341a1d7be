#!/usr/bin/python3
"""Drives headless Chromium over the DevTools protocol (--remote-debugging-pipe)
to use one of label-printer-app's web forms the way a person does: open the
page, choose a value in a field, press the form's submit button, wait for
the answer page and save a screenshot of it.

  web_form.py CHROMIUM PROFILE_DIR PAGE_URL FIELD VALUE SCREENSHOT.png

Only the standard library: the tests run it on a bare Debian.
Exit status 0 when the form was sent and the answer page loaded.
"""
import base64
import json
import os
import subprocess
import sys
import time


class Browser:
    def __init__(self, chromium, profile):
        # Chromium reads commands from its fd 3 and writes answers to fd 4;
        # os.pipe() gives descriptors the child does not inherit, dup2()
        # makes only those two inheritable.
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def child_fds():
            # Either end may already be 3 or 4: copy both out of the way first.
            reader, writer = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(reader, 3)
            os.dup2(writer, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=1000,1400", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=child_fds, close_fds=False)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                raise RuntimeError("chromium closed the pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_event(self, method, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(self.read())
        raise RuntimeError("no " + method)

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main(argv):
    if len(argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    chromium, profile, url, field, value, screenshot = argv[1:]
    browser = Browser(chromium, profile)
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Page.navigate", {"url": url})
        browser.wait_event("Page.loadEventFired")
        # Choose the value as a user does and press the submit button of
        # the field's own form; the page's hidden session field goes along.
        script = """(() => {
          const field = document.querySelector('[name="%s"]');
          if (!field) return 'no field';
          if (![...field.options].some(o => o.value === %s)) return 'no such value';
          field.value = %s;
          field.dispatchEvent(new Event('change'));
          const button = field.form.querySelector('input[type=submit]');
          if (!button) return 'no submit button';
          button.click();
          return 'sent';
        })()""" % (field, json.dumps(value), json.dumps(value))
        result = browser.send("Runtime.evaluate", {"expression": script, "returnByValue": True})
        outcome = result.get("result", {}).get("value")
        if outcome != "sent":
            sys.stderr.write("form not sent: %s\n" % outcome)
            return 1
        browser.wait_event("Page.loadEventFired")
        shot = browser.send("Page.captureScreenshot", {"format": "png"})
        with open(screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        text = browser.send("Runtime.evaluate", {"expression": "document.body.innerText", "returnByValue": True})
        sys.stdout.write(text.get("result", {}).get("value", ""))
        return 0
    except RuntimeError as error:
        sys.stderr.write("%s\n" % error)
        return 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
