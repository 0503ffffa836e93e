#!/usr/bin/env python3
"""kinema serve's JSON interface, against servers started on free loopback ports: the answers
hold the bits `kinema call` prints, samples are the calls they stand for, copies reproduce the
call, and every malformed or hostile request gets a 4xx with a JSON error naming the fault.

    serve_api_test.py --tool KINEMA --module MODULE --reference REFERENCE_MODULE --include DIR --work DIR
"""
import argparse
import json
import pathlib
import re
import shlex
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from serve_support import Server, kinema_call  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools/interface"))
import export_table  # noqa: E402  (the counts the export table gives)

options = None


def read_whole_reply(connection):
    """A reply's head and its Content-Length bytes of body, which may arrive in several reads."""
    connection.settimeout(10)
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = connection.recv(4096)
        if not chunk:
            return reply
        reply += chunk
    head, _, body = reply.partition(b"\r\n\r\n")
    length = re.search(rb"\r\nContent-Length: (\d+)", head, re.IGNORECASE)
    while length and len(body) < int(length.group(1)):
        chunk = connection.recv(4096)
        if not chunk:
            break
        body += chunk
    return head + b"\r\n\r\n" + body


class ServedCalls(unittest.TestCase):
    """One server on the module for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(options.tool, options.module).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def call(self, kernel, arguments):
        status, answer, _ = self.server.post("/api/call", {"kernel": kernel, "arguments": arguments})
        self.assertEqual(status, 200, answer)
        return answer

    # kinema call's own examples and the shapes of answer: a float, a truth, an int32, written
    # records, arrays with a range and a version word, a job, an abort.
    Calls = [
        ("DistanceSquared3", ["1,2,3", "4,6,3"]),
        ("DistanceSquared3", ["inf,0,0", "inf,0,0"]),
        ("ApproximatelyEqual3_2", ["0,0,0", "0,0,1e-7", "1e-6"]),
        ("IsWithinDistance3", ["0,0,0", "3,0,0", "2"]),
        ("DirectionAndDistance3", ["0,0,0", "3,4,0", "-", "-", "-"]),
        ("StepToward3", ["0,0,0", "0,0,10", "0x40400000", "-"]),
        ("EaseOutBounceLerp", ["0", "1", "0.8", "1"]),
        ("SampleTrimmedSegment", ["0,0,0", "10,0,0", "1", "2", "zeros:3"]),
        ("SampleTrimmedSegment", ["0,0,0", "10,0,0", "1", "2", "zeros:2"]),
        ("SampleDirectedCurve", ["5", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:5@1:3#9"]),
        ("AppendPolyline", ["1", "3", "2.5", "0", "1", "1", "1,0,0/2,0,0/3,0,0", "zeros:0", "zeros:5"]),
        ("CubicBezierLength", ["0,0,0", "0,2,0", "4,2,0", "4,0,0", "64"]),
        ("AnimateFloat3Job", ["from=0,0,0", "to=10,5,-2", "progress=128", "curve=0,0.1,0.5,0.9,1", "smoothing=0.5"]),
        ("AnimateFloat4WeightedJob", ["from=0,0,0,0", "to=1,2,3,4", "progress=200", "base=1,1,1,1", "blend=2", "weight=0.25"]),
        ("Falloff", ["2", "nan", "10", "0.25", "1", "-"]),
    ]

    def test_answers_hold_the_lines_kinema_call_prints(self):
        for kernel, arguments in self.Calls:
            with self.subTest(kernel=kernel, arguments=arguments):
                answer = self.call(kernel, arguments)
                name = kernel if not kernel.endswith("_2") else answer["kernel"]["hash"]
                code, lines = kinema_call(options.tool, options.module, name, arguments)
                self.assertEqual(answer["lines"], lines)
                self.assertEqual(answer["abort"] is not None, code == 1)
                # Each output's bits are the ones on its line.
                for output, line in zip(answer["outputs"], lines[1:]):
                    if output["kind"] == "float":
                        self.assertIn("[" + ",".join(output["bits"]) + "]", line)

    def test_the_second_export_of_a_name_is_reached_by_its_export_name(self):
        first = self.call("ApproximatelyEqual3", ["0,0,0", "0,0,1e-7", "1e-6"])["kernel"]
        second = self.call("ApproximatelyEqual3_2", ["0,0,0", "0,0,1e-7", "1e-6"])["kernel"]
        self.assertNotEqual(first["hash"], second["hash"])
        self.assertEqual(self.call(second["hash"], ["0,0,0", "0,0,1", "1"])["kernel"]["export"], "ApproximatelyEqual3_2")

    def test_arguments_come_back_as_the_bits_they_were_read_as(self):
        answer = self.call("StepToward3", ["0.1,-0,1e-45", "0,0,10", "0x7FC00001", "-"])
        self.assertEqual(answer["arguments"][0]["bits"], ["0x3DCCCCCD", "0x80000000", "0x00000001"])
        self.assertEqual(answer["arguments"][2]["bits"], ["0x7FC00001"])

    def test_copied_kinema_call_lines_and_golden_rows_reproduce_the_bits(self):
        for kernel, arguments in self.Calls:
            with self.subTest(kernel=kernel):
                answer = self.call(kernel, arguments)
                words = shlex.split(answer["copy"]["kinema"])
                self.assertEqual(words[:2], ["kinema", "call"])
                result = subprocess.run([options.tool] + words[1:], capture_output=True, text=True, timeout=60)
                self.assertEqual(result.stdout.splitlines(), answer["lines"])
                row = json.loads(answer["copy"]["golden"])
                self.assertEqual(row["arguments"], arguments)
                for output in answer["outputs"]:
                    if output["kind"] == "float":
                        self.assertEqual(row["bits"][output["name"]], output["bits"])
                self.assertEqual(json.loads(answer["copy"]["json"]), {"kernel": answer["kernel"]["export"], "arguments": arguments})

    def test_copied_c_and_cpp_calls_compile_against_the_public_headers(self):
        # Every copy of a language in one translation unit, each body in a function of its own:
        # one compiler run per language rather than one per kernel.
        copies = {"c": [], "cpp": []}
        for kernel, arguments in self.Calls:
            answer = self.call(kernel, arguments)
            for language in copies:
                copies[language].append((kernel, answer["copy"][language]))
        for language, compiler, flags in (("c", "gcc", ["-std=c11"]), ("cpp", "g++", ["-std=c++20"])):
            with self.subTest(language=language):
                heads, functions = [], []
                for index, (kernel, copy) in enumerate(copies[language]):
                    head, _, body = copy.partition("\n\n")
                    heads += [line for line in head.splitlines() if line not in heads]
                    functions.append(f"/* {kernel} */\nvoid copy{index}(void)\n{{\n{body}}}\n")
                source = "\n".join(heads) + "\n\n" + "\n".join(functions) + "\nint main(void)\n{\n    return 0;\n}\n"
                path = pathlib.Path(options.work) / f"copies.{language}"
                path.write_text(source)
                result = subprocess.run([compiler, *flags, "-fsyntax-only", "-Werror", "-Wno-unused-variable",
                                         "-Wno-unused-but-set-variable", "-I", options.include, str(path)],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, f"{path}:\n{result.stderr}")

    def test_python_copies_use_the_packages_names_and_exact_floats(self):
        cases = [
            ("DistanceSquared3", ["1,2,3", "4,6,3"], "result = kinema.distance_squared3([1.0, 2.0, 3.0], [4.0, 6.0, 3.0])"),
            ("ApproximatelyEqual3_2", ["0,0,0", "0,0,1", "1"], "kinema.approximately_equal3_2("),
            ("AngleBetweenDegrees3", ["1,0,0", "-1,0,0", "-"], "angle = kinema.angle_between_degrees3("),
            ("Falloff", ["2", "nan", "inf", "0.25", "1", "-"], 'numpy.uint32(0x7FC00000).view(numpy.float32), float("inf")'),
        ]
        for kernel, arguments, expected in cases:
            with self.subTest(kernel=kernel):
                self.assertIn(expected, self.call(kernel, arguments)["copy"]["python"])

    def test_a_sample_holds_the_bits_of_the_calls_it_stands_for(self):
        status, sample, _ = self.server.post("/api/sample", {"kernel": "EaseOutTwoBounceLerp", "arguments": ["0", "1", "0", "1"],
                                                             "vary": 2, "from": "0", "to": "1", "count": 9})
        self.assertEqual(status, 200, sample)
        self.assertEqual(sample["x"]["bits"][4], "0x3F000000")
        result = next(o for o in sample["outputs"] if o["name"] == "result")
        for i in (0, 3, 8):
            _, lines = kinema_call(options.tool, options.module, "EaseOutTwoBounceLerp", ["0", "1", sample["x"]["bits"][i], "1"])
            self.assertIn(f"[{result['bits'][i][0]}]", lines[1])

    def test_an_array_sample_is_the_one_calls_points(self):
        arguments = ["9", "0,0,0", "0,2,0", "4,0,0", "zeros:9", "0", "1", "0.5"]
        status, sample, _ = self.server.post("/api/sample", {"kernel": "SampleQuadraticCurveTrimmed", "arguments": arguments, "vary": 4})
        self.assertEqual(status, 200, sample)
        _, lines = kinema_call(options.tool, options.module, "SampleQuadraticCurveTrimmed", arguments)
        points = sample["outputs"][0]
        self.assertEqual(sample["count"], 9)
        for i in range(9):
            self.assertIn(f"points[{i}] = {','.join(points['decimal'][i])} [{','.join(points['bits'][i])}]", lines)

    def test_a_job_is_sampled_at_every_progress_byte(self):
        status, sample, _ = self.server.post("/api/sample", {"kernel": "AnimateFloatJob", "arguments": ["from=0", "to=10", "progress=0"],
                                                             "vary": 2, "from": "0", "to": "255"})
        self.assertEqual(status, 200, sample)
        self.assertEqual(sample["count"], 256)
        _, lines = kinema_call(options.tool, options.module, "AnimateFloatJob", ["from=0", "to=10", "progress=51"])
        self.assertIn(f"[{sample['outputs'][0]['bits'][51][0]}]", lines[1])

    def test_an_abort_within_a_sample_is_reported_with_its_index(self):
        status, sample, _ = self.server.post("/api/sample", {"kernel": "SampleTrimmedSegment", "arguments": ["0,0,0", "10,0,0", "1", "2", "zeros:2"],
                                                             "vary": 2, "from": "0", "to": "1", "count": 3})
        self.assertEqual(status, 200, sample)
        self.assertEqual([a["index"] for a in sample["aborts"]], [0, 1, 2])
        self.assertEqual(sample["aborts"][0]["type"], "System.IndexOutOfRangeException")

    def test_the_kernel_list_describes_every_export(self):
        status, listing, _ = self.server.request("GET", "/api/kernels")
        self.assertEqual(status, 200)
        kernels = listing["kernels"]
        self.assertEqual(len({k["hash"] for k in kernels}), export_table.counts()["kernels"])
        self.assertEqual(set(listing["families"]), {k["family"] for k in kernels})
        by_name = {k["export"]: k for k in kernels}
        self.assertEqual([(p["name"], p["type"], p["direction"]) for p in by_name["StepToward3"]["parameters"]],
                         [("a", "Float3", "read"), ("b", "Float3", "read"), ("dist", "float", "value"), ("out", "Float3", "written")])
        self.assertIn("unclamped", by_name["StepToward3"]["doc"])
        # Every job field the list names is one kinema call accepts.
        for kernel in (k for k in kernels if k["job"]):
            fields = [f"{f['name']}={f['default']}" for f in kernel["jobFields"]]
            self.assertEqual(self.call(kernel["export"], fields)["abort"], None)

    def test_the_page_and_its_files_are_served_from_the_tool(self):
        for path, kind, text in (("/", "text/html", "page.js"), ("/page.js", "text/javascript", "/api/sample"),
                                 ("/page.css", "text/css", "--accent")):
            with self.subTest(path=path):
                status, body, headers = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith(kind))
                self.assertIn(text, body)
                self.assertIn("default-src 'self'", headers["Content-Security-Policy"])
                self.assertNotRegex(body, r"https?://(?!www\.w3\.org/2000/svg)")  # nothing from the network

    # (label, method, path, body, options, status, words the error names)
    Refusals = [
        ("unknown path", "GET", "/etc/passwd", None, {}, 404, "nothing here"),
        ("path climbing out", "GET", "/../../etc/passwd", None, {}, 404, "nothing here"),
        ("call by GET", "GET", "/api/call", None, {}, 405, "POST"),
        ("kernels by POST", "POST", "/api/kernels", "{}", {}, 405, "GET"),
        ("page by DELETE", "DELETE", "/", None, {}, 405, "GET"),
        ("not JSON content", "POST", "/api/call", "kernel=x", {"content_type": "text/plain"}, 415, "application/json"),
        ("malformed JSON", "POST", "/api/call", '{"kernel": ', {}, 400, "not JSON"),
        ("not an object", "POST", "/api/call", "[1, 2]", {}, 400, "JSON object"),
        ("kernel not a text", "POST", "/api/call", {"kernel": 5, "arguments": []}, {}, 400, '"kernel" is a string'),
        ("no arguments", "POST", "/api/call", {"kernel": "StagedEase"}, {}, 400, "arguments"),
        ("argument not a text", "POST", "/api/call", {"kernel": "StagedEase", "arguments": [0.5, 1]}, {}, 400, "text"),
        ("unknown kernel", "POST", "/api/call", {"kernel": "FlyToTheMoon", "arguments": []}, {}, 422, "no kernel"),
        ("argument count", "POST", "/api/call", {"kernel": "DistanceSquared3", "arguments": ["1,2,3"]}, {}, 422, "takes 2 arguments"),
        ("argument text", "POST", "/api/call", {"kernel": "DistanceSquared3", "arguments": ["1,2,x", "0,0,0"]}, {}, 422, "not a float"),
        ("float out of range", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1e99", "1"]}, {}, 422, "outside the float range"),
        ("job field", "POST", "/api/call", {"kernel": "AnimateFloatJob", "arguments": ["speed=3"]}, {}, 422, "no field speed"),
        ("too many arguments", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1"] * 40}, {}, 422, "at most 32"),
        ("huge array", "POST", "/api/call", {"kernel": "SampleTrimmedSegment", "arguments": ["0,0,0", "1,0,0", "0", "0", "zeros:2000000"]}, {}, 422, "at most 4096"),
        ("huge count", "POST", "/api/call", {"kernel": "CubicBezierLength", "arguments": ["0,0,0", "0,2,0", "4,2,0", "4,0,0", "2000000000"]}, {}, 422, "at most 65536"),
        ("other module absent", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1", "1"], "module": "compare"}, {}, 422, "--compare"),
        ("module named as a file", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1", "1"], "module": "/tmp/x.so"}, {}, 400, '"module" is'),
        ("huge sample count", "POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "vary": 0, "from": "0", "to": "1", "count": 10**9}, {}, 422, "2 to 4096"),
        ("one sample", "POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "vary": 0, "from": "0", "to": "1", "count": 1}, {}, 422, "2 to 4096"),
        ("no vary", "POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "from": "0", "to": "1", "count": 4}, {}, 400, "vary"),
        ("vary outside", "POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "vary": 7, "from": "0", "to": "1", "count": 4}, {}, 422, "index of one"),
        ("vary over a record", "POST", "/api/sample", {"kernel": "StepToward3", "arguments": ["0,0,0", "1,0,0", "1", "-"], "vary": 0, "from": "0", "to": "1", "count": 4}, {}, 422, "Float3"),
        ("sample bounds", "POST", "/api/sample", {"kernel": "StagedEase", "arguments": ["0", "1"], "vary": 0, "from": "zero", "to": "1", "count": 4}, {}, 422, "not a float"),
        ("progress beyond a byte", "POST", "/api/sample", {"kernel": "AnimateFloatJob", "arguments": ["progress=0"], "vary": 0, "from": "0", "to": "300"}, {}, 422, "0..255"),
        ("body too large", "POST", "/api/call", '{"kernel": "' + "x" * 70000 + '"}', {}, 413, "65536 bytes"),
        ("foreign Host", "GET", "/api/kernels", None, {"host": "evil.example:80"}, 403, "loopback"),
        ("Host posing as loopback", "GET", "/api/kernels", None, {"host": "127.0.0.1.evil.example"}, 403, "loopback"),
        ("no Host", "GET", "/api/kernels", None, {"host": ""}, 400, "Host"),
        ("foreign Origin", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1", "1"]}, {"headers": {"Origin": "http://evil.example"}}, 403, "another site"),
        ("opaque Origin", "POST", "/api/call", {"kernel": "StagedEase", "arguments": ["1", "1"]}, {"headers": {"Origin": "null"}}, 403, "another site"),
    ]

    def test_every_malformed_or_hostile_request_gets_a_4xx_naming_the_fault(self):
        for label, method, path, body, extra, status, words in self.Refusals:
            with self.subTest(label):
                got, answer, _ = self.server.request(method, path, body, **extra)
                self.assertEqual(got, status, answer)
                self.assertIsInstance(answer, dict)
                self.assertIn(words, answer["error"])

    def test_loopback_names_and_the_page_s_own_origin_are_answered(self):
        port = self.server.port
        for host, origin in ((f"localhost:{port}", None), (f"127.0.0.1:{port}", f"http://127.0.0.1:{port}"),
                             (f"[::1]:{port}", f"http://[::1]:{port}"), ("127.1.2.3", None)):
            with self.subTest(host=host):
                headers = {"Origin": origin} if origin else {}
                status, _, _ = self.server.post("/api/call", {"kernel": "StagedEase", "arguments": ["1", "1"]}, host=host, headers=headers)
                self.assertEqual(status, 200)

    def test_broken_and_silent_connections_leave_the_server_answering(self):
        address = ("127.0.0.1", self.server.port)
        silent = socket.create_connection(address)
        half = socket.create_connection(address)
        half.sendall(b"POST /api/call HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"ker")
        half.shutdown(socket.SHUT_WR)
        garbage = socket.create_connection(address)
        garbage.sendall(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + bytes(range(256)) + b"\r\n\r\n")
        reply = read_whole_reply(garbage)
        self.assertRegex(reply, rb"^HTTP/1\.1 4\d\d ")
        self.assertIn(b'{"error":', reply)
        status, _, _ = self.server.request("GET", "/api/kernels")
        self.assertEqual(status, 200)
        for connection in (silent, half, garbage):
            connection.close()


class ComparedModules(unittest.TestCase):
    def test_samples_come_from_the_module_asked_for(self):
        with Server(options.tool, options.module, "--compare", options.reference) as server:
            status, listing, _ = server.request("GET", "/api/kernels")
            self.assertEqual(listing["modules"], {"main": options.module, "compare": options.reference})
            request = {"kernel": "EaseOutBounceLerp", "arguments": ["0", "1", "0", "1"], "vary": 2, "from": "0", "to": "1", "count": 33}
            _, main, _ = server.post("/api/sample", request)
            _, other, _ = server.post("/api/sample", {**request, "module": "compare"})
            self.assertEqual((main["module"], other["module"]), ("main", "compare"))
            # The reference build compiles the fast paths out and must give the same bits.
            self.assertEqual(main["outputs"], other["outputs"])
            _, call, _ = server.post("/api/call", {"kernel": "StagedEase", "arguments": ["0.5", "1"], "module": "compare"})
            self.assertIn(options.reference, call["copy"]["kinema"])


class Lifetime(unittest.TestCase):
    def test_ctrl_c_and_sigterm_stop_the_server_cleanly(self):
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                server = Server(options.tool, options.module).__enter__()
                self.assertEqual(server.request("GET", "/api/kernels")[0], 200)
                code, out, err = server.stop(signal_number)
                self.assertEqual(code, 0, err)
                self.assertIn("stopped", out)

    def test_bad_command_lines_are_refused_with_status_2(self):
        for arguments, words in ((["--port", "70000"], "0 to 65535"), (["--colour"], "unknown option"),
                                 (["--compare"], "needs a value"), ([options.module, options.module], "one MODULE")):
            with self.subTest(arguments=arguments):
                result = subprocess.run([options.tool, "serve", *arguments], capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, 2)
                self.assertIn(words, result.stderr)

    def test_another_host_is_served_with_a_warning(self):
        process = subprocess.Popen([options.tool, "serve", options.module, "--port", "0", "--host", "127.0.0.2"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            self.assertIn("http://127.0.0.2:", process.stdout.readline())
        finally:
            process.send_signal(signal.SIGTERM)
            _, err = process.communicate(timeout=20)
        self.assertEqual(process.returncode, 0)
        self.assertIn("warning", err)


def main():
    global options
    parser = argparse.ArgumentParser()
    for name in ("--tool", "--module", "--reference", "--include", "--work"):
        parser.add_argument(name, required=True)
    options, rest = parser.parse_known_args()
    pathlib.Path(options.work).mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
