/* ProbeCall(frame, result): the register probe of call_probe.cpp.

   Saves the caller's callee-saved registers, loads the frame's values into them and the
   frame's arguments into the argument registers and the outgoing stack slots, calls the
   function, stores what the callee-saved registers hold afterwards (and rax and xmm0) into
   result, and restores the caller's registers. The saves are described in the unwind
   information, so an exception thrown inside the call unwinds through the probe.

   Frame offsets: 0 function, 8 integer arguments (6 x 8), 56 float arguments (8 x 8),
   120 stack arguments (8 x 8), 192 callee-saved general registers in the order rbx, rbp,
   rdi, rsi, r12, r13, r14, r15, 256 XMM6-XMM15. Result offsets: 0 general registers,
   64 XMM6-XMM15, 224 rax, 232 xmm0. */

#if defined(_WIN32)

    /* Stack after the eight pushes and the allocation of 280: rsp + 0 home area, rsp + 32
       stack arguments, rsp + 96 frame, rsp + 104 result, rsp + 112 saved XMM6-XMM15. */
    .text
    .p2align 4
    .globl ProbeCall
    .def ProbeCall; .scl 2; .type 32; .endef
    .seh_proc ProbeCall
ProbeCall:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rsi
    .seh_pushreg %rsi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $280, %rsp
    .seh_stackalloc 280
    movaps %xmm6, 112(%rsp)
    .seh_savexmm %xmm6, 112
    movaps %xmm7, 128(%rsp)
    .seh_savexmm %xmm7, 128
    movaps %xmm8, 144(%rsp)
    .seh_savexmm %xmm8, 144
    movaps %xmm9, 160(%rsp)
    .seh_savexmm %xmm9, 160
    movaps %xmm10, 176(%rsp)
    .seh_savexmm %xmm10, 176
    movaps %xmm11, 192(%rsp)
    .seh_savexmm %xmm11, 192
    movaps %xmm12, 208(%rsp)
    .seh_savexmm %xmm12, 208
    movaps %xmm13, 224(%rsp)
    .seh_savexmm %xmm13, 224
    movaps %xmm14, 240(%rsp)
    .seh_savexmm %xmm14, 240
    movaps %xmm15, 256(%rsp)
    .seh_savexmm %xmm15, 256
    .seh_endprologue
    movq %rcx, 96(%rsp)
    movq %rdx, 104(%rsp)
    movq 120(%rcx), %rax
    movq %rax, 32(%rsp)
    movq 128(%rcx), %rax
    movq %rax, 40(%rsp)
    movq 136(%rcx), %rax
    movq %rax, 48(%rsp)
    movq 144(%rcx), %rax
    movq %rax, 56(%rsp)
    movq 152(%rcx), %rax
    movq %rax, 64(%rsp)
    movq 160(%rcx), %rax
    movq %rax, 72(%rsp)
    movq 168(%rcx), %rax
    movq %rax, 80(%rsp)
    movq 176(%rcx), %rax
    movq %rax, 88(%rsp)
    movups 256(%rcx), %xmm6
    movups 272(%rcx), %xmm7
    movups 288(%rcx), %xmm8
    movups 304(%rcx), %xmm9
    movups 320(%rcx), %xmm10
    movups 336(%rcx), %xmm11
    movups 352(%rcx), %xmm12
    movups 368(%rcx), %xmm13
    movups 384(%rcx), %xmm14
    movups 400(%rcx), %xmm15
    movq 56(%rcx), %xmm0
    movq 64(%rcx), %xmm1
    movq 72(%rcx), %xmm2
    movq 80(%rcx), %xmm3
    movq 192(%rcx), %rbx
    movq 200(%rcx), %rbp
    movq 208(%rcx), %rdi
    movq 216(%rcx), %rsi
    movq 224(%rcx), %r12
    movq 232(%rcx), %r13
    movq 240(%rcx), %r14
    movq 248(%rcx), %r15
    movq 0(%rcx), %r11
    movq 16(%rcx), %rdx
    movq 24(%rcx), %r8
    movq 32(%rcx), %r9
    movq 8(%rcx), %rcx
    call *%r11
    movq 104(%rsp), %r11
    movq %rbx, 0(%r11)
    movq %rbp, 8(%r11)
    movq %rdi, 16(%r11)
    movq %rsi, 24(%r11)
    movq %r12, 32(%r11)
    movq %r13, 40(%r11)
    movq %r14, 48(%r11)
    movq %r15, 56(%r11)
    movups %xmm6, 64(%r11)
    movups %xmm7, 80(%r11)
    movups %xmm8, 96(%r11)
    movups %xmm9, 112(%r11)
    movups %xmm10, 128(%r11)
    movups %xmm11, 144(%r11)
    movups %xmm12, 160(%r11)
    movups %xmm13, 176(%r11)
    movups %xmm14, 192(%r11)
    movups %xmm15, 208(%r11)
    movq %rax, 224(%r11)
    movq %xmm0, 232(%r11)
    movaps 112(%rsp), %xmm6
    movaps 128(%rsp), %xmm7
    movaps 144(%rsp), %xmm8
    movaps 160(%rsp), %xmm9
    movaps 176(%rsp), %xmm10
    movaps 192(%rsp), %xmm11
    movaps 208(%rsp), %xmm12
    movaps 224(%rsp), %xmm13
    movaps 240(%rsp), %xmm14
    movaps 256(%rsp), %xmm15
    addq $280, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    ret
    .seh_endproc

    /* ClobberCalleeSaved(): breaks the convention on purpose (rbx and XMM6 changed, not
       restored), so that the tests can see the probe notice it. */
    .p2align 4
    .globl ClobberCalleeSaved
    .def ClobberCalleeSaved; .scl 2; .type 32; .endef
    .seh_proc ClobberCalleeSaved
ClobberCalleeSaved:
    .seh_endprologue
    notq %rbx
    pcmpeqd %xmm6, %xmm6
    ret
    .seh_endproc

#else

    /* Stack after the six pushes and the allocation of 88: rsp + 0 stack arguments,
       rsp + 64 frame, rsp + 72 result. */
    .text
    .p2align 4
    .globl ProbeCall
    .type ProbeCall, @function
ProbeCall:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_offset %rbp, -16
    pushq %rbx
    .cfi_adjust_cfa_offset 8
    .cfi_offset %rbx, -24
    pushq %r12
    .cfi_adjust_cfa_offset 8
    .cfi_offset %r12, -32
    pushq %r13
    .cfi_adjust_cfa_offset 8
    .cfi_offset %r13, -40
    pushq %r14
    .cfi_adjust_cfa_offset 8
    .cfi_offset %r14, -48
    pushq %r15
    .cfi_adjust_cfa_offset 8
    .cfi_offset %r15, -56
    subq $88, %rsp
    .cfi_adjust_cfa_offset 88
    movq %rdi, 64(%rsp)
    movq %rsi, 72(%rsp)
    movq 120(%rdi), %rax
    movq %rax, 0(%rsp)
    movq 128(%rdi), %rax
    movq %rax, 8(%rsp)
    movq 136(%rdi), %rax
    movq %rax, 16(%rsp)
    movq 144(%rdi), %rax
    movq %rax, 24(%rsp)
    movq 152(%rdi), %rax
    movq %rax, 32(%rsp)
    movq 160(%rdi), %rax
    movq %rax, 40(%rsp)
    movq 168(%rdi), %rax
    movq %rax, 48(%rsp)
    movq 176(%rdi), %rax
    movq %rax, 56(%rsp)
    movq 56(%rdi), %xmm0
    movq 64(%rdi), %xmm1
    movq 72(%rdi), %xmm2
    movq 80(%rdi), %xmm3
    movq 88(%rdi), %xmm4
    movq 96(%rdi), %xmm5
    movq 104(%rdi), %xmm6
    movq 112(%rdi), %xmm7
    movq 192(%rdi), %rbx
    movq 200(%rdi), %rbp
    movq 224(%rdi), %r12
    movq 232(%rdi), %r13
    movq 240(%rdi), %r14
    movq 248(%rdi), %r15
    movq 0(%rdi), %r11
    movq 16(%rdi), %rsi
    movq 24(%rdi), %rdx
    movq 32(%rdi), %rcx
    movq 40(%rdi), %r8
    movq 48(%rdi), %r9
    movq 8(%rdi), %rdi
    movl $8, %eax
    call *%r11
    movq 72(%rsp), %r11
    movq %rbx, 0(%r11)
    movq %rbp, 8(%r11)
    movq %r12, 32(%r11)
    movq %r13, 40(%r11)
    movq %r14, 48(%r11)
    movq %r15, 56(%r11)
    movq %rax, 224(%r11)
    movq %xmm0, 232(%r11)
    addq $88, %rsp
    .cfi_adjust_cfa_offset -88
    popq %r15
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r15
    popq %r14
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r14
    popq %r13
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r13
    popq %r12
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r12
    popq %rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbx
    popq %rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbp
    ret
    .cfi_endproc
    .size ProbeCall, . - ProbeCall

    /* ClobberCalleeSaved(): breaks the convention on purpose (rbx changed, not restored),
       so that the tests can see the probe notice it. */
    .p2align 4
    .globl ClobberCalleeSaved
    .type ClobberCalleeSaved, @function
ClobberCalleeSaved:
    .cfi_startproc
    notq %rbx
    ret
    .cfi_endproc
    .size ClobberCalleeSaved, . - ClobberCalleeSaved

    .section .note.GNU-stack, "", @progbits

#endif
