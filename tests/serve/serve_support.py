"""Starting `kinema serve` on a free loopback port for a test, talking to it, and stopping it."""
import http.client
import json
import os
import re
import signal
import subprocess
import time


class Server:
    """kinema serve MODULE --port 0 [more arguments], as a context manager. The port is the one the
    server prints; leaving the block stops it with SIGTERM and requires a clean exit."""

    def __init__(self, tool, module, *arguments):
        self.command = [tool, "serve", module, "--port", "0", *arguments]

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise RuntimeError(f"kinema serve did not print its address: {line!r} {self.process.stderr.read()!r}")
        self.port = int(match.group(1))
        self.host = f"127.0.0.1:{self.port}"
        return self

    def stop(self, signal_number=signal.SIGTERM):
        self.process.send_signal(signal_number)
        try:
            out, err = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("kinema serve did not stop within 20 s of a signal")
        return self.process.returncode, out, err

    def __exit__(self, kind, value, traceback):
        if self.process.poll() is None:
            code, out, err = self.stop()
            if kind is None and (code != 0 or "stopped" not in out):
                raise AssertionError(f"kinema serve stopped with {code}: {out!r} {err!r}")

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def request(self, method, path, body=None, headers=None, host=None, content_type="application/json"):
        """(status, parsed JSON or text, headers). host=None sends the server's own address; host=""
        sends no Host header at all."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            if host != "":
                connection.putheader("Host", self.host if host is None else host)
            if body is not None:
                data = body if isinstance(body, bytes) else (body if isinstance(body, str) else json.dumps(body)).encode()
                if content_type:
                    connection.putheader("Content-Type", content_type)
                connection.putheader("Content-Length", str(len(data)))
            for name, value in (headers or {}).items():
                connection.putheader(name, value)
            connection.endheaders(data if body is not None else None)
            response = connection.getresponse()
            raw = response.read()
            kind = response.getheader("Content-Type", "")
            payload = json.loads(raw) if kind.startswith("application/json") else raw.decode(errors="replace")
            return response.status, payload, dict(response.getheaders())
        finally:
            connection.close()

    def post(self, path, body, **options):
        return self.request("POST", path, body, **options)


def kinema_call(tool, module, kernel, arguments):
    """kinema call's stdout lines and status."""
    result = subprocess.run([tool, "call", module, kernel, *arguments], capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout.splitlines()


def wait_for(predicate, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def tool_environment():
    return dict(os.environ)
