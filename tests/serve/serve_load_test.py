#!/usr/bin/env python3
"""A bounded load on kinema serve over loopback: several clients send a few thousand requests,
a quarter of them malformed or hostile, and some connections are cut half way. Every answer
must be the expected one (200 for the good, a 4xx with a JSON error for the bad), the server
must still answer at the end, and its resident memory must stay flat between the first and the
last rounds.

    serve_load_test.py --tool KINEMA --module MODULE [--clients 6] [--rounds 4] [--per-round 150]
"""
import argparse
import http.client
import json
import pathlib
import socket
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from serve_support import Server  # noqa: E402

Good = [
    ("POST", "/api/call", {"kernel": "DistanceSquared3", "arguments": ["1,2,3", "4,6,3"]}),
    ("POST", "/api/call", {"kernel": "SampleTrimmedSegment", "arguments": ["0,0,0", "10,0,0", "1", "2", "zeros:2"]}),
    ("POST", "/api/sample", {"kernel": "EaseOutBounceLerp", "arguments": ["0", "1", "0", "1"], "vary": 2, "from": "0", "to": "1", "count": 256}),
    ("POST", "/api/sample", {"kernel": "SampleQuadraticCurveTrimmed", "arguments": ["64", "0,0,0", "0,2,0", "4,0,0", "zeros:64", "0", "1", "0.5"], "vary": 4}),
    ("GET", "/api/kernels", None),
]
Bad = [
    ("POST", "/api/call", '{"kernel": ', 400),
    ("POST", "/api/call", {"kernel": "DistanceSquared3", "arguments": ["1,2,x", "0,0,0"]}, 422),
    ("POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "vary": 0, "from": "0", "to": "1", "count": 10**7}, 422),
    ("POST", "/api/call", '"' + "x" * 80000 + '"', 413),
    ("GET", "/nothing", None, 404),
]


def one_request(port, method, path, body, host=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        data = None if body is None else (body if isinstance(body, str) else json.dumps(body)).encode()
        headers = {"Host": host or f"127.0.0.1:{port}"}
        if data is not None:
            headers["Content-Type"] = "application/json"
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        raw = response.read()
        return response.status, json.loads(raw) if response.getheader("Content-Type", "").startswith("application/json") else None
    finally:
        connection.close()


def cut_connection(port):
    """A request whose client goes away half way through its body."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(b"POST /api/call HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           b"Content-Length: 1000\r\n\r\n{\"kernel\": \"Dist")


def client(port, seed, count, problems):
    for i in range(count):
        k = (seed * 7919 + i) % 16
        try:
            if k < 11:
                method, path, body = Good[k % len(Good)]
                status, answer = one_request(port, method, path, body)
                if status != 200 or answer is None or "error" in answer:
                    problems.append(f"{method} {path}: {status} {str(answer)[:200]}")
            elif k < 15:
                method, path, body, expected = Bad[k % len(Bad)]
                status, answer = one_request(port, method, path, body)
                if status != expected or not answer or "error" not in answer:
                    problems.append(f"bad {method} {path}: {status}, expected {expected}: {str(answer)[:200]}")
            elif i % 2:
                cut_connection(port)
            else:
                status, answer = one_request(port, "GET", "/api/kernels", None, host="evil.example")
                if status != 403:
                    problems.append(f"foreign Host answered {status}")
        except (OSError, http.client.HTTPException) as error:
            problems.append(f"request {i} of client {seed}: {type(error).__name__} {error}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--clients", type=int, default=6)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--per-round", type=int, default=150, help="requests per client per round")
    options = parser.parse_args()

    problems = []
    started = time.monotonic()
    with Server(options.tool, options.module) as server:
        memory = []
        for round_number in range(options.rounds):
            threads = [threading.Thread(target=client, args=(server.port, round_number * 100 + c, options.per_round, problems))
                       for c in range(options.clients)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            memory.append(server.rss_kib())
        status, _ = one_request(server.port, "GET", "/api/kernels", None)
        requests = options.rounds * options.clients * options.per_round
        print(f"serve load: {requests} requests from {options.clients} clients in {time.monotonic() - started:.1f} s; "
              f"resident memory after each round (KiB): {memory}")
        if status != 200:
            problems.append(f"the server no longer answers: {status}")
        # Flat: after the first round has warmed the allocator and the worker threads, further rounds
        # of the same work add no more than 4 MiB.
        if memory[-1] - memory[0] > 4096:
            problems.append(f"resident memory grew from {memory[0]} KiB to {memory[-1]} KiB over the rounds")
    for problem in problems[:20]:
        print("serve load:", problem)
    if problems:
        print(f"serve load: {len(problems)} problems")
        sys.exit(1)
    print("serve load: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
