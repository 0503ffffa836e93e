#!/usr/bin/env python3
"""cmake/vector_registers_used.py on small objects written for it: what it may leave out of a
Windows body's mask, and where it must give up or fail the build.

usage: vector_registers_used_test.py OBJDUMP ASSEMBLER SCRIPT

OBJDUMP and ASSEMBLER (a MinGW-w64 compiler driver) are the Windows build's. Each case assembles
a kernel object and a SLEEF object and runs the script over them, as the module's build does.

- Calls through hostEntries: a call counts as the engine's (changing none of XMM6-XMM15) only
  when the register it goes through was loaded from .refptr.hostEntries in the same straight
  run; a run that a branch enters, or an instruction that may write that register, or a slot
  beyond the last, or another pointer, makes the call unknown code (all ten).
- SLEEF's code: followed through direct calls and branches from each function's entry; what no
  path reaches does not count; an indirect branch, a branch out of the bytes, undecodable bytes
  or a relocated section fail the build.
"""

import os
import subprocess
import sys
import tempfile
import unittest

OBJDUMP, ASSEMBLER, SCRIPT = sys.argv[1:4] if len(sys.argv) == 4 else (None, None, None)
ALL = 0x3FF

ENGINE_POINTER = """
    .section .rdata$.refptr.hostEntries, "dr"
    .linkonce discard
    .p2align 3
    .globl .refptr.hostEntries
.refptr.hostEntries:
    .quad hostEntries
"""

OTHER_POINTER = """
    .section .rdata$.refptr.otherEntries, "dr"
    .linkonce discard
    .p2align 3
    .globl .refptr.otherEntries
.refptr.otherEntries:
    .quad otherEntries
"""


def function(name, body):
    return f"""
    .text
    .globl {name}
    .def {name}; .scl 2; .type 32; .endef
{name}:
{body}
"""


# One SLEEF function: xmm7 in a helper it calls, xmm9 on one side of a branch, xmm12 after the
# return (reached by no path).
SLEEF = """
    .section .sleef, "xr"
SleefImage:
    .globl Sleef_fake
Sleef_fake:
    ucomiss %xmm0, %xmm1
    jbe 1f
    movaps %xmm9, %xmm2
1:  call helper
    ret
    movaps %xmm12, %xmm0
helper:
    movaps %xmm7, %xmm3
    ret
"""


class Script(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def assemble(self, name, text):
        source = os.path.join(self.folder, name + ".S")
        with open(source, "w") as out:
            out.write(text)
        obj = os.path.join(self.folder, name + ".o")
        subprocess.run([ASSEMBLER, "-c", source, "-o", obj], check=True)
        return obj

    def masks(self, kernels, sleef=SLEEF):
        """The script's mask of each body (the global functions named Body*), or its error."""
        kernel_object = self.assemble("kernels", kernels)
        sleef_object = self.assemble("sleef", sleef)
        bodies = [line.split()[1] for line in kernels.splitlines() if line.startswith("    .globl Body")]
        shapes = os.path.join(self.folder, "shapes.inc")
        with open(shapes, "w") as out:
            out.writelines(f"ENTRY_WRAPPER {i:032x}, {body}, 0, 0, 0, 0\n" for i, body in enumerate(bodies))
        layout = os.path.join(self.folder, "layout.inc")
        with open(layout, "w") as out:
            out.write(".set CHAIN_ACCESSOR_SLOT, 32\n.set SAVED_ABORT_SLOT, 40\n")
        output = os.path.join(self.folder, "masks.inc")
        result = subprocess.run([sys.executable, SCRIPT, OBJDUMP, shapes, layout, output, sleef_object,
                                 kernel_object], capture_output=True, text=True)
        if result.returncode != 0:
            return result.stderr
        masks = {}
        with open(output) as lines:
            for line in lines:
                if line.startswith(".set VECTORS_USED_"):
                    name, mask = line[len(".set VECTORS_USED_"):].split(", ")
                    masks[name] = int(mask, 16)
        return masks

    def test_engine_calls_change_nothing_only_where_the_code_proves_them(self):
        load = "    movq .refptr.hostEntries(%rip), %rax\n"
        # Between the load and the call; xmm8 is the body's own.
        cases = [
            ("proved", load + "    movss %xmm8, 40(%rsp)\n    leaq 32(%rsp), %rcx\n    call *16(%rax)\n", 0x004),
            ("proved, through the first slot", load + "    call *(%rax)\n", 0),
            ("proved, past a branch out", load + "    testl %ecx, %ecx\n    je 9f\n    call *8(%rax)\n9:\n", 0),
            ("the register written", load + "    movq %rcx, %rax\n    call *8(%rax)\n", ALL),
            ("a part of it written", load + "    movl $0, %eax\n    call *8(%rax)\n", ALL),
            ("written without being named", load + "    cltq\n    call *8(%rax)\n", ALL),
            ("a call between", load + "    call Sleef_fake\n    call *8(%rax)\n", ALL),
            ("a branch enters the run", load + "1:  nop\n    call *8(%rax)\n    jmp 1b\n", ALL),
            ("a slot beyond the last", load + "    call *48(%rax)\n", ALL),
            ("another pointer", "    movq .refptr.otherEntries(%rip), %rax\n    call *8(%rax)\n", ALL),
            ("a register never loaded", "    call *8(%rax)\n", ALL),
        ]
        kernels = ENGINE_POINTER + OTHER_POINTER
        for number, (_, body, _) in enumerate(cases):
            kernels += function(f"Body{number}", body + "    ret")
        masks = self.masks(kernels)
        self.assertIsInstance(masks, dict, masks)
        for number, (label, _, expected) in enumerate(cases):
            with self.subTest(label):
                self.assertEqual(masks[f"Body{number}"], expected)

    def test_no_call_is_proved_where_a_jump_table_may_enter_the_code(self):
        load = "    movq .refptr.hostEntries(%rip), %rax\n"
        kernels = ENGINE_POINTER + function("Body0", load + "    call *8(%rax)\n    ret") + function(
            "Body1", "    jmp *(%rcx)")
        self.assertEqual(self.masks(kernels), {"Body0": ALL, "Body1": ALL})

    def test_sleef_code_counts_what_its_paths_reach(self):
        kernels = function("Body0", "    call Sleef_fake\n    ret") + function("Body1", "    call Sleef_other\n    ret")
        # xmm7 (the helper) and xmm9 (one side of the branch), not xmm12 (after the return);
        # a function the SLEEF object does not define counts as unknown code.
        self.assertEqual(self.masks(kernels), {"Body0": 0x002 | 0x008, "Body1": ALL})

    def test_sleef_code_that_cannot_be_followed_fails_the_build(self):
        kernels = function("Body0", "    call Sleef_fake\n    ret")
        cases = [
            ("an indirect jump", "    jmp *%rax\n", "cannot be followed"),
            ("an indirect call", "    call *8(%rax)\n    ret\n", "cannot be followed"),
            ("a branch out of the bytes", "    ja .+0x10000\n    ret\n", "outside the embedded code"),
            ("running off the end", "    movaps %xmm6, %xmm0\n", "outside the embedded code"),
            ("undecodable bytes", "    .byte 0x06\n    ret\n", "cannot decode"),
            ("a relocated section", "    call elsewhere\n    ret\n", "relocates"),
        ]
        for label, code, error in cases:
            with self.subTest(label):
                sleef = f'    .section .sleef, "xr"\n    .globl Sleef_fake\nSleef_fake:\n{code}'
                self.assertIn(error, self.masks(kernels, sleef))


if __name__ == "__main__":
    if SCRIPT is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
