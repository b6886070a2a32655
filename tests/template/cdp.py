"""A small DevTools-protocol client for headless Chromium over --remote-debugging-pipe (stdlib only)."""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import time


class Browser:
    FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-extensions", "--mute-audio",
             "--remote-debugging-pipe"]

    def __init__(self, executable=None, extra_flags=()):
        exe = executable or shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            raise RuntimeError("chromium is not installed")
        # Chromium's singleton socket lives in TMPDIR, and a socket path may not pass 107 bytes.
        self.profile = tempfile.mkdtemp(prefix="qb-chromium-", dir="/tmp")
        env = dict(os.environ, TMPDIR=self.profile)
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def wire():
            # Chromium talks on fds 3 (in) and 4 (out); move both out of the way first.
            a, b = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10), fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen([exe] + self.FLAGS + list(extra_flags) + ["--user-data-dir=" + self.profile,
                                                                               "about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=wire, pass_fds=(3, 4, to_chrome_r, from_chrome_w),
                                     env=env)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        self.target = None
        self.new_page()

    def new_page(self):
        """Replaces the current tab with a fresh one (own history and input state)."""
        if self.target:
            self.call("Target.closeTarget", targetId=self.target, session=False)
        self.session = None
        self.target = self.call("Target.createTarget", url="about:blank", session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=self.target, flatten=True,
                                 session=False)["sessionId"]
        for domain in ("Page.enable", "Runtime.enable"):
            self.call(domain)

    def _read_message(self, timeout):
        deadline = time.time() + timeout
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("no answer from chromium")
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed the pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, session=True, timeout=30, **params):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        while True:
            answer = self._read_message(timeout)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def call_all(self, calls):
        """Sends several commands at once, then waits for all their answers: input events meant to
        reach the page back to back (a double tap) are not spaced out by round trips."""
        ids = []
        for method, params in calls:
            self.next_id += 1
            ids.append(self.next_id)
            msg = {"id": self.next_id, "method": method, "params": params, "sessionId": self.session}
            os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        waiting = set(ids)
        while waiting:
            answer = self._read_message(30)
            if answer.get("id") in waiting:
                if "error" in answer:
                    raise RuntimeError("%s" % answer["error"])
                waiting.discard(answer["id"])
            else:
                self.events.append(answer)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def visible(self, selector):
        """Whether the first element the selector finds takes up room on the page."""
        return self.eval("(function(e){return !!e && e.getClientRects().length > 0})(document.querySelector(%r))"
                         % selector)

    def click(self, selector):
        self.eval("document.querySelector(%r).click()" % selector)

    def wait_for(self, expression, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.eval(expression):
                return True
            time.sleep(0.05)
        raise TimeoutError("timed out waiting for: " + expression)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_chrome)
        os.close(self.from_chrome)
        shutil.rmtree(self.profile, ignore_errors=True)
