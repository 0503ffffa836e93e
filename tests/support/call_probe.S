/* ProbeCall(frame, result): the register probe of call_probe.cpp.

   Saves the caller's callee-saved registers, loads the frame's values into them and the
   frame's arguments into the argument registers and the outgoing stack slots, calls the
   function, stores what the callee-saved registers hold afterwards (and rax and xmm0) into
   result, and restores the caller's registers. The saves are described in the unwind
   information, so an exception thrown inside the call unwinds through the probe.

   Frame offsets: 0 function, 8 integer arguments (6 x 8), 56 float arguments (8 x 8),
   120 stack arguments (8 x 8), 192 callee-saved general registers in the order rbx, rbp,
   rdi, rsi, r12, r13, r14, r15, 256 XMM6-XMM15. Result offsets: 0 general registers,
   64 XMM6-XMM15, 224 rax, 232 xmm0.

   AArch64 frame offsets: 0 function, 8 x0-x7, 72 v0-v7 (8 bytes each), 136 stack arguments
   (8 x 8), 208 x19-x28, 288 q8-q15. Result offsets: 0 x19-x28, 80 q8-q15, 208 x0, 216 d0. */

#if defined(__aarch64__)

    /* Stack after the allocation of 240: sp + 0 stack arguments, sp + 64 the frame record
       (x29, x30), sp + 80 x19-x28, sp + 160 d8-d15, sp + 224 result. */
    .text
    .p2align 4
    .globl ProbeCall
    .type ProbeCall, %function
ProbeCall:
    .cfi_startproc
    sub sp, sp, #240
    .cfi_def_cfa_offset 240
    stp x29, x30, [sp, #64]
    .cfi_offset x29, -176
    .cfi_offset x30, -168
    add x29, sp, #64
    stp x19, x20, [sp, #80]
    .cfi_offset x19, -160
    .cfi_offset x20, -152
    stp x21, x22, [sp, #96]
    .cfi_offset x21, -144
    .cfi_offset x22, -136
    stp x23, x24, [sp, #112]
    .cfi_offset x23, -128
    .cfi_offset x24, -120
    stp x25, x26, [sp, #128]
    .cfi_offset x25, -112
    .cfi_offset x26, -104
    stp x27, x28, [sp, #144]
    .cfi_offset x27, -96
    .cfi_offset x28, -88
    stp d8, d9, [sp, #160]
    .cfi_offset 72, -80
    .cfi_offset 73, -72
    stp d10, d11, [sp, #176]
    .cfi_offset 74, -64
    .cfi_offset 75, -56
    stp d12, d13, [sp, #192]
    .cfi_offset 76, -48
    .cfi_offset 77, -40
    stp d14, d15, [sp, #208]
    .cfi_offset 78, -32
    .cfi_offset 79, -24
    str x1, [sp, #224]
    mov x17, x0
    ldp x9, x10, [x17, #136]
    stp x9, x10, [sp, #0]
    ldp x9, x10, [x17, #152]
    stp x9, x10, [sp, #16]
    ldp x9, x10, [x17, #168]
    stp x9, x10, [sp, #32]
    ldp x9, x10, [x17, #184]
    stp x9, x10, [sp, #48]
    ldp x19, x20, [x17, #208]
    ldp x21, x22, [x17, #224]
    ldp x23, x24, [x17, #240]
    ldp x25, x26, [x17, #256]
    ldp x27, x28, [x17, #272]
    ldp q8, q9, [x17, #288]
    ldp q10, q11, [x17, #320]
    ldp q12, q13, [x17, #352]
    ldp q14, q15, [x17, #384]
    ldp d0, d1, [x17, #72]
    ldp d2, d3, [x17, #88]
    ldp d4, d5, [x17, #104]
    ldp d6, d7, [x17, #120]
    ldr x16, [x17, #0]
    ldp x0, x1, [x17, #8]
    ldp x2, x3, [x17, #24]
    ldp x4, x5, [x17, #40]
    ldp x6, x7, [x17, #56]
    blr x16
    ldr x16, [sp, #224]
    stp x19, x20, [x16, #0]
    stp x21, x22, [x16, #16]
    stp x23, x24, [x16, #32]
    stp x25, x26, [x16, #48]
    stp x27, x28, [x16, #64]
    stp q8, q9, [x16, #80]
    stp q10, q11, [x16, #112]
    stp q12, q13, [x16, #144]
    stp q14, q15, [x16, #176]
    str x0, [x16, #208]
    str d0, [x16, #216]
    ldp x19, x20, [sp, #80]
    ldp x21, x22, [sp, #96]
    ldp x23, x24, [sp, #112]
    ldp x25, x26, [sp, #128]
    ldp x27, x28, [sp, #144]
    ldp d8, d9, [sp, #160]
    ldp d10, d11, [sp, #176]
    ldp d12, d13, [sp, #192]
    ldp d14, d15, [sp, #208]
    ldp x29, x30, [sp, #64]
    add sp, sp, #240
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    .cfi_restore x19
    .cfi_restore x20
    .cfi_restore x21
    .cfi_restore x22
    .cfi_restore x23
    .cfi_restore x24
    .cfi_restore x25
    .cfi_restore x26
    .cfi_restore x27
    .cfi_restore x28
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
    .size ProbeCall, . - ProbeCall

    /* ClobberCalleeSaved(): breaks the convention on purpose (x19 and d8 changed, not
       restored), so that the tests can see the probe notice it. */
    .p2align 4
    .globl ClobberCalleeSaved
    .type ClobberCalleeSaved, %function
ClobberCalleeSaved:
    .cfi_startproc
    mvn x19, x19
    mvn v8.16b, v8.16b
    ret
    .cfi_endproc
    .size ClobberCalleeSaved, . - ClobberCalleeSaved

    /* ForwardingProbe: stands in for any function (call_probe.cpp, ForwardThroughProbe). Frame
       from sp after the allocation of 320: 0 the stack-passed arguments forwarded (16 slots),
       128 the frame record (x29, x30), 144 x19-x28, 224 d8-d15, 288 x0, 304 q0. Offsets in
       forwardingFrame: 0 function, 16 x19-x28 to load, 96 q8-q15 to load, 224 x19-x28 found,
       304 q8-q15 found. x0-x7, v0-v7 and x8 reach the function untouched. */
    .p2align 4
    .globl ForwardingProbe
    .type ForwardingProbe, %function
ForwardingProbe:
    .cfi_startproc
    sub sp, sp, #320
    .cfi_def_cfa_offset 320
    stp x29, x30, [sp, #128]
    .cfi_offset x29, -192
    .cfi_offset x30, -184
    add x29, sp, #128
    stp x19, x20, [sp, #144]
    .cfi_offset x19, -176
    .cfi_offset x20, -168
    stp x21, x22, [sp, #160]
    .cfi_offset x21, -160
    .cfi_offset x22, -152
    stp x23, x24, [sp, #176]
    .cfi_offset x23, -144
    .cfi_offset x24, -136
    stp x25, x26, [sp, #192]
    .cfi_offset x25, -128
    .cfi_offset x26, -120
    stp x27, x28, [sp, #208]
    .cfi_offset x27, -112
    .cfi_offset x28, -104
    stp d8, d9, [sp, #224]
    .cfi_offset 72, -96
    .cfi_offset 73, -88
    stp d10, d11, [sp, #240]
    .cfi_offset 74, -80
    .cfi_offset 75, -72
    stp d12, d13, [sp, #256]
    .cfi_offset 76, -64
    .cfi_offset 77, -56
    stp d14, d15, [sp, #272]
    .cfi_offset 78, -48
    .cfi_offset 79, -40
    .set SLOT, 0
    .rept 8
    ldp x9, x10, [sp, #320 + 16 * SLOT]
    stp x9, x10, [sp, #16 * SLOT]
    .set SLOT, SLOT + 1
    .endr
    adrp x17, forwardingFrame
    add x17, x17, #:lo12:forwardingFrame
    ldp x19, x20, [x17, #16]
    ldp x21, x22, [x17, #32]
    ldp x23, x24, [x17, #48]
    ldp x25, x26, [x17, #64]
    ldp x27, x28, [x17, #80]
    ldp q8, q9, [x17, #96]
    ldp q10, q11, [x17, #128]
    ldp q12, q13, [x17, #160]
    ldp q14, q15, [x17, #192]
    ldr x16, [x17, #0]
    blr x16
    str x0, [sp, #288]
    str q0, [sp, #304]
    adrp x17, forwardingFrame
    add x17, x17, #:lo12:forwardingFrame
    stp x19, x20, [x17, #224]
    stp x21, x22, [x17, #240]
    stp x23, x24, [x17, #256]
    stp x25, x26, [x17, #272]
    stp x27, x28, [x17, #288]
    stp q8, q9, [x17, #304]
    stp q10, q11, [x17, #336]
    stp q12, q13, [x17, #368]
    stp q14, q15, [x17, #400]
    bl ForwardedCallReturned
    ldr x0, [sp, #288]
    ldr q0, [sp, #304]
    ldp x19, x20, [sp, #144]
    ldp x21, x22, [sp, #160]
    ldp x23, x24, [sp, #176]
    ldp x25, x26, [sp, #192]
    ldp x27, x28, [sp, #208]
    ldp d8, d9, [sp, #224]
    ldp d10, d11, [sp, #240]
    ldp d12, d13, [sp, #256]
    ldp d14, d15, [sp, #272]
    ldp x29, x30, [sp, #128]
    add sp, sp, #320
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    .cfi_restore x19
    .cfi_restore x20
    .cfi_restore x21
    .cfi_restore x22
    .cfi_restore x23
    .cfi_restore x24
    .cfi_restore x25
    .cfi_restore x26
    .cfi_restore x27
    .cfi_restore x28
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
    .size ForwardingProbe, . - ForwardingProbe

    .section .note.GNU-stack, "", %progbits

#elif defined(_WIN32)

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

    /* ForwardingProbe: stands in for any function (call_probe.cpp, ForwardThroughProbe). Stack
       after the eight pushes and the allocation of 360: rsp + 0 home area, rsp + 32 the
       stack-passed arguments forwarded (16 slots), rsp + 160 saved XMM6-XMM15, rsp + 320 rax,
       rsp + 336 xmm0; the caller's stack-passed arguments from rsp + 464. Offsets in
       forwardingFrame: 0 function, 16 general registers to load (rbx, rbp, rdi, rsi, r12-r15),
       80 XMM6-XMM15 to load, 240 general registers found, 304 XMM6-XMM15 found. rcx, rdx, r8,
       r9 and xmm0-xmm3 reach the function untouched. */
    .p2align 4
    .globl ForwardingProbe
    .def ForwardingProbe; .scl 2; .type 32; .endef
    .seh_proc ForwardingProbe
ForwardingProbe:
    .irp general, rbp, rbx, rdi, rsi, r12, r13, r14, r15
    pushq %\general
    .seh_pushreg %\general
    .endr
    subq $360, %rsp
    .seh_stackalloc 360
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movaps %\vector, 160 + SLOT * 16(%rsp)
    .seh_savexmm %\vector, 160 + SLOT * 16
    .set SLOT, SLOT + 1
    .endr
    .seh_endprologue
    .set SLOT, 0
    .rept 16
    movq 464 + 8 * SLOT(%rsp), %rax
    movq %rax, 32 + 8 * SLOT(%rsp)
    .set SLOT, SLOT + 1
    .endr
    leaq forwardingFrame(%rip), %rax
    .set SLOT, 0
    .irp general, rbx, rbp, rdi, rsi, r12, r13, r14, r15
    movq 16 + 8 * SLOT(%rax), %\general
    .set SLOT, SLOT + 1
    .endr
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movups 80 + 16 * SLOT(%rax), %\vector
    .set SLOT, SLOT + 1
    .endr
    call *(%rax)
    movq %rax, 320(%rsp)
    movaps %xmm0, 336(%rsp)
    leaq forwardingFrame(%rip), %rax
    .set SLOT, 0
    .irp general, rbx, rbp, rdi, rsi, r12, r13, r14, r15
    movq %\general, 240 + 8 * SLOT(%rax)
    .set SLOT, SLOT + 1
    .endr
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movups %\vector, 304 + 16 * SLOT(%rax)
    .set SLOT, SLOT + 1
    .endr
    call ForwardedCallReturned
    movq 320(%rsp), %rax
    movaps 336(%rsp), %xmm0
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movaps 160 + SLOT * 16(%rsp), %\vector
    .set SLOT, SLOT + 1
    .endr
    addq $360, %rsp
    .irp general, r15, r14, r13, r12, rsi, rdi, rbx, rbp
    popq %\general
    .endr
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

    /* ForwardingProbe: stands in for any function (call_probe.cpp, ForwardThroughProbe). Stack
       after the six pushes and the allocation of 168: rsp + 0 the stack-passed arguments
       forwarded (16 slots), rsp + 128 rax, rsp + 144 xmm0; the caller's stack-passed arguments
       from rsp + 224. Offsets in forwardingFrame: 0 function, 16 general registers to load
       (rbx, rbp, -, -, r12-r15), 240 general registers found. The argument registers (and al)
       reach the function untouched. */
    .p2align 4
    .globl ForwardingProbe
    .type ForwardingProbe, @function
ForwardingProbe:
    .cfi_startproc
    .set SAVED, 16
    .irp general, rbp, rbx, r12, r13, r14, r15
    pushq %\general
    .cfi_adjust_cfa_offset 8
    .cfi_offset %\general, -SAVED
    .set SAVED, SAVED + 8
    .endr
    subq $168, %rsp
    .cfi_adjust_cfa_offset 168
    .set SLOT, 0
    .rept 16
    movq 224 + 8 * SLOT(%rsp), %r11
    movq %r11, 8 * SLOT(%rsp)
    .set SLOT, SLOT + 1
    .endr
    leaq forwardingFrame(%rip), %r11
    movq 16(%r11), %rbx
    movq 24(%r11), %rbp
    movq 48(%r11), %r12
    movq 56(%r11), %r13
    movq 64(%r11), %r14
    movq 72(%r11), %r15
    call *(%r11)
    movq %rax, 128(%rsp)
    movaps %xmm0, 144(%rsp)
    leaq forwardingFrame(%rip), %r11
    movq %rbx, 240(%r11)
    movq %rbp, 248(%r11)
    movq %r12, 272(%r11)
    movq %r13, 280(%r11)
    movq %r14, 288(%r11)
    movq %r15, 296(%r11)
    call ForwardedCallReturned
    movq 128(%rsp), %rax
    movaps 144(%rsp), %xmm0
    addq $168, %rsp
    .cfi_adjust_cfa_offset -168
    .irp general, r15, r14, r13, r12, rbx, rbp
    popq %\general
    .cfi_adjust_cfa_offset -8
    .cfi_restore %\general
    .endr
    ret
    .cfi_endproc
    .size ForwardingProbe, . - ForwardingProbe

    .section .note.GNU-stack, "", @progbits

#endif
