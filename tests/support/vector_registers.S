/* CallWithVectorRegisters(fn, arg0, vectors) loads XMM6-XMM15 from vectors (160 bytes) and
   calls fn(arg0, 0, 0, 0, 0), a job body's five arguments: for testing that the module's abort
   path hands the engine the vector registers its caller had. On Windows it saves and
   restores XMM6-XMM15 around the call, as the convention requires, with unwind information
   that restores them when an exception passes through. */

#if defined(_WIN32)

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
