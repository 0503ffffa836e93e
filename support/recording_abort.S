/* RecordingAbortEntry(typeName, message) is the abort function the recording engine hands
   out: it stores XMM6-XMM15 (on AArch64 q8-q15, into the first eight slots) as they are on
   entry, before compiled code can touch them, so that a test can see what the module's abort
   path restored, then continues in RecordingAbort. */

#if defined(__aarch64__)

    .text
    .p2align 4
    .globl RecordingAbortEntry
    .type RecordingAbortEntry, %function
RecordingAbortEntry:
    .cfi_startproc
    adrp x16, recordingAbortVectors
    add x16, x16, #:lo12:recordingAbortVectors
    stp q8, q9, [x16, #0 * 16]
    stp q10, q11, [x16, #2 * 16]
    stp q12, q13, [x16, #4 * 16]
    stp q14, q15, [x16, #6 * 16]
    b RecordingAbort
    .cfi_endproc
    .size RecordingAbortEntry, . - RecordingAbortEntry

    .section .note.GNU-stack, "", %progbits

#elif defined(_WIN32)

    .text
    .p2align 4
    .globl RecordingAbortEntry
    .def RecordingAbortEntry; .scl 2; .type 32; .endef
    .seh_proc RecordingAbortEntry
RecordingAbortEntry:
    .seh_endprologue
    movups %xmm6, recordingAbortVectors + 0 * 16(%rip)
    movups %xmm7, recordingAbortVectors + 1 * 16(%rip)
    movups %xmm8, recordingAbortVectors + 2 * 16(%rip)
    movups %xmm9, recordingAbortVectors + 3 * 16(%rip)
    movups %xmm10, recordingAbortVectors + 4 * 16(%rip)
    movups %xmm11, recordingAbortVectors + 5 * 16(%rip)
    movups %xmm12, recordingAbortVectors + 6 * 16(%rip)
    movups %xmm13, recordingAbortVectors + 7 * 16(%rip)
    movups %xmm14, recordingAbortVectors + 8 * 16(%rip)
    movups %xmm15, recordingAbortVectors + 9 * 16(%rip)
    jmp RecordingAbort
    .seh_endproc

#else

    .text
    .p2align 4
    .globl RecordingAbortEntry
    .type RecordingAbortEntry, @function
RecordingAbortEntry:
    .cfi_startproc
    movups %xmm6, recordingAbortVectors + 0 * 16(%rip)
    movups %xmm7, recordingAbortVectors + 1 * 16(%rip)
    movups %xmm8, recordingAbortVectors + 2 * 16(%rip)
    movups %xmm9, recordingAbortVectors + 3 * 16(%rip)
    movups %xmm10, recordingAbortVectors + 4 * 16(%rip)
    movups %xmm11, recordingAbortVectors + 5 * 16(%rip)
    movups %xmm12, recordingAbortVectors + 6 * 16(%rip)
    movups %xmm13, recordingAbortVectors + 7 * 16(%rip)
    movups %xmm14, recordingAbortVectors + 8 * 16(%rip)
    movups %xmm15, recordingAbortVectors + 9 * 16(%rip)
    jmp RecordingAbort
    .cfi_endproc
    .size RecordingAbortEntry, . - RecordingAbortEntry

    .section .note.GNU-stack, "", @progbits

#endif
