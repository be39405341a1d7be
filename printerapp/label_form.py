#!/usr/bin/python3
"""Uses label-printer-app's "Print a label" page in headless Chromium the way a
person does (DevTools protocol, web_form.py's Browser): open the page, type
into its fields, wait for the live preview the page's script fetches, save a
screenshot of the page with it, press Print and wait for the answer page.

  label_form.py CHROMIUM PROFILE_DIR PAGE_URL SCREENSHOT.png NAME=VALUE...

A file field takes "@PATH", the file chosen as a person chooses it.
Prints "preview WIDTHxHEIGHT" (the preview image as loaded) or "reason TEXT"
(why the page shows none), "count TEXT" (the labels' count a batch shows,
"count " without one), "link URL" (the page's link to the design, or
"link none REASON"), then "page:" and the answer page's text. A check box
is checked by the value "on". With no NAME=VALUE the page is taken as it
loads (a link to a saved design): its preview, link and screenshot.
Exit status 0 when the form was sent and the answer page loaded.
"""
import base64
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_form import Browser  # noqa: E402


def evaluate(browser, expression):
    result = browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
    return result.get("result", {}).get("value")


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    chromium, profile, url, screenshot = argv[1:5]
    fields = [item.split("=", 1) for item in argv[5:]]
    browser = Browser(chromium, profile)
    try:
        target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        browser.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                       session=False)["sessionId"]
        browser.send("Page.enable")
        browser.send("Page.navigate", {"url": url})
        browser.wait_event("Page.loadEventFired")
        # Typed as a person types: each field set, the input event raised
        # as a key press raises it; the page's script asks for the preview.
        for name, value in fields:
            if value.startswith("@"):
                root = browser.send("DOM.getDocument", {})["root"]["nodeId"]
                node = browser.send("DOM.querySelector",
                                    {"nodeId": root, "selector": '#label-form input[type=file][name="%s"]' % name})
                if not node.get("nodeId"):
                    sys.stderr.write("%s: no file field\n" % name)
                    return 1
                # Chromium raises the input and change events as a person's choice does.
                browser.send("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [value[1:]]})
                continue
            outcome = evaluate(browser, """(() => {
              const field = document.querySelector('#label-form [name="%s"]');
              if (!field) return 'no field';
              if (field.type === 'checkbox') field.checked = %s === 'on';
              else field.value = %s;
              field.dispatchEvent(new Event(field.type === 'checkbox' ? 'change' : 'input', {bubbles: true}));
              return 'set';
            })()""" % (name, json.dumps(value), json.dumps(value)))
            if outcome != "set":
                sys.stderr.write("%s: %s\n" % (name, outcome))
                return 1
        # The preview as the script loads it, or its reason, once the
        # answer shown is the one for the form's values as they are now
        # (an answer to a half-typed form may come first).
        deadline = time.time() + 30
        state = None
        while time.time() < deadline:
            state = evaluate(browser, """(() => {
              const form = document.getElementById('label-form');
              if (form.dataset.shown !== window.labelFormQuery()) return '';
              const image = document.getElementById('label-preview');
              const reason = document.getElementById('preview-reason').textContent;
              if (reason) return 'reason ' + reason;
              const loaded = image.src.startsWith('blob:') || image.src.startsWith('data:');
              if (loaded && !image.hidden && image.complete && image.naturalWidth > 0)
                return 'preview ' + image.naturalWidth + 'x' + image.naturalHeight;
              return '';
            })()""")
            if state:
                break
            time.sleep(0.05)
        if not state:
            sys.stderr.write("no preview and no reason\n")
            return 1
        sys.stdout.write(state + "\n")
        count = evaluate(browser, """(() => {
          const count = document.getElementById('label-count');
          return count.hidden ? '' : count.textContent;
        })()""")
        sys.stdout.write("count %s\n" % count)
        link = evaluate(browser, """(() => {
          const link = document.getElementById('design-link');
          return link.hidden ? 'none ' + document.getElementById('link-reason').textContent
                             : link.getAttribute('href');
        })()""")
        sys.stdout.write("link %s\n" % link)
        shot = browser.send("Page.captureScreenshot", {"format": "png"})
        with open(screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        outcome = evaluate(browser, """(() => {
          const button = document.querySelector('#label-form input[type=submit][value="Print"]');
          if (!button) return 'no Print button';
          button.click();
          return 'sent';
        })()""")
        if outcome != "sent":
            sys.stderr.write("form not sent: %s\n" % outcome)
            return 1
        browser.wait_event("Page.loadEventFired")
        sys.stdout.write("page:\n" + (evaluate(browser, "document.body.innerText") or ""))
        return 0
    except RuntimeError as error:
        sys.stderr.write("%s\n" % error)
        return 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
