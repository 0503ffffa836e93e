/* CallWithVectorRegisters(fn, arg0, vectors) loads XMM6-XMM15 from vectors (160 bytes) and
   calls fn(arg0, 0, 0, 0, 0), a job body's five arguments: for testing that the module's abort
   path hands the engine the vector registers its caller had. On Windows it saves and
   restores XMM6-XMM15 around the call, as the convention requires, with unwind information
   that restores them when an exception passes through. On AArch64 it loads q8-q15 from the
   first 128 bytes and saves and restores d8-d15, the part the convention keeps, likewise. */

#if defined(__aarch64__)

    /* Frame from sp: 0 the frame record (x29, x30), 16 d8-d15. */
    .text
    .p2align 4
    .globl CallWithVectorRegisters
    .type CallWithVectorRegisters, %function
CallWithVectorRegisters:
    .cfi_startproc
    stp x29, x30, [sp, #-80]!
    .cfi_def_cfa_offset 80
    .cfi_offset x29, -80
    .cfi_offset x30, -72
    mov x29, sp
    stp d8, d9, [sp, #16]
    .cfi_offset 72, -64
    .cfi_offset 73, -56
    stp d10, d11, [sp, #32]
    .cfi_offset 74, -48
    .cfi_offset 75, -40
    stp d12, d13, [sp, #48]
    .cfi_offset 76, -32
    .cfi_offset 77, -24
    stp d14, d15, [sp, #64]
    .cfi_offset 78, -16
    .cfi_offset 79, -8
    mov x16, x0
    ldp q8, q9, [x2, #0 * 16]
    ldp q10, q11, [x2, #2 * 16]
    ldp q12, q13, [x2, #4 * 16]
    ldp q14, q15, [x2, #6 * 16]
    mov x0, x1
    mov x1, xzr
    mov x2, xzr
    mov x3, xzr
    mov w4, wzr
    blr x16
    ldp d8, d9, [sp, #16]
    ldp d10, d11, [sp, #32]
    ldp d12, d13, [sp, #48]
    ldp d14, d15, [sp, #64]
    ldp x29, x30, [sp], #80
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    .cfi_restore 72
    .cfi_restore 73
    .cfi_restore 74
    .cfi_restore 75
    .cfi_restore 76
    .cfi_restore 77
    .cfi_restore 78
    .cfi_restore 79
    ret
    .cfi_endproc
    .size CallWithVectorRegisters, . - CallWithVectorRegisters

    .section .note.GNU-stack, "", %progbits

#elif defined(_WIN32)

    .text
    /* Frame: rsp + 0 home area, rsp + 32 fifth argument, rsp + 48 saved XMM6-XMM15. */
    .p2align 4
    .globl CallWithVectorRegisters
    .def CallWithVectorRegisters; .scl 2; .type 32; .endef
    .seh_proc CallWithVectorRegisters
CallWithVectorRegisters:
    subq $216, %rsp
    .seh_stackalloc 216
    movaps %xmm6, 48 + 0 * 16(%rsp)
    .seh_savexmm %xmm6, 48 + 0 * 16
    movaps %xmm7, 48 + 1 * 16(%rsp)
    .seh_savexmm %xmm7, 48 + 1 * 16
    movaps %xmm8, 48 + 2 * 16(%rsp)
    .seh_savexmm %xmm8, 48 + 2 * 16
    movaps %xmm9, 48 + 3 * 16(%rsp)
    .seh_savexmm %xmm9, 48 + 3 * 16
    movaps %xmm10, 48 + 4 * 16(%rsp)
    .seh_savexmm %xmm10, 48 + 4 * 16
    movaps %xmm11, 48 + 5 * 16(%rsp)
    .seh_savexmm %xmm11, 48 + 5 * 16
    movaps %xmm12, 48 + 6 * 16(%rsp)
    .seh_savexmm %xmm12, 48 + 6 * 16
    movaps %xmm13, 48 + 7 * 16(%rsp)
    .seh_savexmm %xmm13, 48 + 7 * 16
    movaps %xmm14, 48 + 8 * 16(%rsp)
    .seh_savexmm %xmm14, 48 + 8 * 16
    movaps %xmm15, 48 + 9 * 16(%rsp)
    .seh_savexmm %xmm15, 48 + 9 * 16
    .seh_endprologue
    movq %rcx, %rax
    movups 0 * 16(%r8), %xmm6
    movups 1 * 16(%r8), %xmm7
    movups 2 * 16(%r8), %xmm8
    movups 3 * 16(%r8), %xmm9
    movups 4 * 16(%r8), %xmm10
    movups 5 * 16(%r8), %xmm11
    movups 6 * 16(%r8), %xmm12
    movups 7 * 16(%r8), %xmm13
    movups 8 * 16(%r8), %xmm14
    movups 9 * 16(%r8), %xmm15
    movq %rdx, %rcx
    xorl %edx, %edx
    xorl %r8d, %r8d
    xorl %r9d, %r9d
    movq $0, 32(%rsp)
    call *%rax
    movaps 48 + 0 * 16(%rsp), %xmm6
    movaps 48 + 1 * 16(%rsp), %xmm7
    movaps 48 + 2 * 16(%rsp), %xmm8
    movaps 48 + 3 * 16(%rsp), %xmm9
    movaps 48 + 4 * 16(%rsp), %xmm10
    movaps 48 + 5 * 16(%rsp), %xmm11
    movaps 48 + 6 * 16(%rsp), %xmm12
    movaps 48 + 7 * 16(%rsp), %xmm13
    movaps 48 + 8 * 16(%rsp), %xmm14
    movaps 48 + 9 * 16(%rsp), %xmm15
    addq $216, %rsp
    ret
    .seh_endproc

    /* CallReportingVectorRegisters(fn, arg, vectors, after) loads XMM6-XMM15 from vectors,
       calls fn(arg), and stores what XMM6-XMM15 hold when it returns into after (160 bytes
       each). Frame as above. */
    .p2align 4
    .globl CallReportingVectorRegisters
    .def CallReportingVectorRegisters; .scl 2; .type 32; .endef
    .seh_proc CallReportingVectorRegisters
CallReportingVectorRegisters:
    subq $216, %rsp
    .seh_stackalloc 216
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movaps %\vector, 48 + SLOT * 16(%rsp)
    .seh_savexmm %\vector, 48 + SLOT * 16
    .set SLOT, SLOT + 1
    .endr
    .seh_endprologue
    movq %r9, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movups SLOT * 16(%r8), %\vector
    .set SLOT, SLOT + 1
    .endr
    call *%rax
    movq 32(%rsp), %rax
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movups %\vector, SLOT * 16(%rax)
    movaps 48 + SLOT * 16(%rsp), %\vector
    .set SLOT, SLOT + 1
    .endr
    addq $216, %rsp
    ret
    .seh_endproc

#else

    .text
    .p2align 4
    .globl CallWithVectorRegisters
    .type CallWithVectorRegisters, @function
CallWithVectorRegisters:
    .cfi_startproc
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    movq %rdi, %rax
    movups 0 * 16(%rdx), %xmm6
    movups 1 * 16(%rdx), %xmm7
    movups 2 * 16(%rdx), %xmm8
    movups 3 * 16(%rdx), %xmm9
    movups 4 * 16(%rdx), %xmm10
    movups 5 * 16(%rdx), %xmm11
    movups 6 * 16(%rdx), %xmm12
    movups 7 * 16(%rdx), %xmm13
    movups 8 * 16(%rdx), %xmm14
    movups 9 * 16(%rdx), %xmm15
    movq %rsi, %rdi
    xorl %esi, %esi
    xorl %edx, %edx
    xorl %ecx, %ecx
    xorl %r8d, %r8d
    call *%rax
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    ret
    .cfi_endproc
    .size CallWithVectorRegisters, . - CallWithVectorRegisters

    .section .note.GNU-stack, "", @progbits

#endif
