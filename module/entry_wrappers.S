/* Entry wrappers and the abort hook: all of the module's assembly.

   Every kernel export is a trampoline, generated below from the export table, that puts
   its EntryDescriptor (body address, count of stack-passed argument slots) in r11 and
   jumps to EntryWrapperCommon. r11 carries no argument in either calling convention.

   EntryWrapperCommon
     1. stores XMM6-XMM15 into the record before anything can change them;
     2. spills the argument registers, calls chainAccessor() and links the record:
        record.previous = *slot, *slot = &record;
     3. reloads the arguments, copies the stack-passed ones below a fresh frame and calls
        the body, so the body sees exactly the arguments the export received;
     4. keeps the body's result (rax and xmm0), calls chainAccessor() again and unlinks
        the record the slot names: *slot = (*slot)->previous;
     5. returns the result.

   AbortHook(typeName, message) takes over abortEntry after burst.setup_extra: it restores
   XMM6-XMM15 from the newest record of this thread, unlinks that record and calls the
   engine's abort, which does not return.

   Unwind information (SEH on Windows, CFI on Linux) covers every function here, so an
   exception raised by the engine's abort unwinds through these frames. */

#define HOST_CHAIN_ACCESSOR hostEntries + 32
#define HOST_SAVED_ABORT hostEntries + 40

#if defined(_WIN32)

/* ---- Windows x64 ------------------------------------------------------------------

   EntryWrapperCommon frame, rbp = rsp after the fixed allocation:
     rbp + 0    32-byte home area for the calls made from here
     rbp + 32   descriptor
     rbp + 40   integer result
     rbp + 48   xmm0..xmm3 arguments, 16 bytes each; later the float result
     rbp + 112  ContextRecord, 176 bytes, 16-byte aligned
     rbp + 288  saved rbp
     rbp + 296  return address
     rbp + 304  caller-provided home area: rcx, rdx, r8, r9 are spilled here
     rbp + 336  first stack-passed argument */

#define FRAME 288
#define DESCRIPTOR 32
#define INT_RESULT 40
#define XMM_ARGS 48
#define RECORD 112
#define INT_ARGS 304
#define STACK_ARGS 336

    .text
    .p2align 4
    .def EntryWrapperCommon; .scl 3; .type 32; .endef
    .seh_proc EntryWrapperCommon
EntryWrapperCommon:
    pushq %rbp
    .seh_pushreg %rbp
    subq $FRAME, %rsp
    .seh_stackalloc FRAME
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue

    movaps %xmm6, RECORD + 16 + 0 * 16(%rbp)
    movaps %xmm7, RECORD + 16 + 1 * 16(%rbp)
    movaps %xmm8, RECORD + 16 + 2 * 16(%rbp)
    movaps %xmm9, RECORD + 16 + 3 * 16(%rbp)
    movaps %xmm10, RECORD + 16 + 4 * 16(%rbp)
    movaps %xmm11, RECORD + 16 + 5 * 16(%rbp)
    movaps %xmm12, RECORD + 16 + 6 * 16(%rbp)
    movaps %xmm13, RECORD + 16 + 7 * 16(%rbp)
    movaps %xmm14, RECORD + 16 + 8 * 16(%rbp)
    movaps %xmm15, RECORD + 16 + 9 * 16(%rbp)

    movq %rcx, INT_ARGS + 0(%rbp)
    movq %rdx, INT_ARGS + 8(%rbp)
    movq %r8, INT_ARGS + 16(%rbp)
    movq %r9, INT_ARGS + 24(%rbp)
    movaps %xmm0, XMM_ARGS + 0(%rbp)
    movaps %xmm1, XMM_ARGS + 16(%rbp)
    movaps %xmm2, XMM_ARGS + 32(%rbp)
    movaps %xmm3, XMM_ARGS + 48(%rbp)
    movq %r11, DESCRIPTOR(%rbp)

    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movq %rcx, RECORD(%rbp)
    leaq RECORD(%rbp), %rcx
    movq %rcx, (%rax)

    /* Room for the stack-passed arguments (rounded up to keep rsp 16-byte aligned) and
       the body's home area, then the copy, slot by slot. */
    movq DESCRIPTOR(%rbp), %r11
    movq 8(%r11), %rax
    leaq 15(, %rax, 8), %r10
    andq $-16, %r10
    subq %r10, %rsp
    subq $32, %rsp
    xorl %r10d, %r10d
1:  cmpq %rax, %r10
    jae 2f
    movq STACK_ARGS(%rbp, %r10, 8), %rcx
    movq %rcx, 32(%rsp, %r10, 8)
    incq %r10
    jmp 1b
2:
    movq INT_ARGS + 0(%rbp), %rcx
    movq INT_ARGS + 8(%rbp), %rdx
    movq INT_ARGS + 16(%rbp), %r8
    movq INT_ARGS + 24(%rbp), %r9
    movaps XMM_ARGS + 0(%rbp), %xmm0
    movaps XMM_ARGS + 16(%rbp), %xmm1
    movaps XMM_ARGS + 32(%rbp), %xmm2
    movaps XMM_ARGS + 48(%rbp), %xmm3
    call *(%r11)
    movq %rbp, %rsp

    movq %rax, INT_RESULT(%rbp)
    movaps %xmm0, XMM_ARGS(%rbp)
    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movq (%rcx), %rcx
    movq %rcx, (%rax)
    movq INT_RESULT(%rbp), %rax
    movaps XMM_ARGS(%rbp), %xmm0

    leaq FRAME(%rbp), %rsp
    popq %rbp
    ret
    .seh_endproc

    /* AbortHook frame: rsp + 0 home area for the calls made from here, rsp + 40 return
       address, rsp + 48 and rsp + 56 the caller-provided home slots of rcx and rdx. */
    .p2align 4
    .globl AbortHook
    .def AbortHook; .scl 2; .type 32; .endef
    .seh_proc AbortHook
AbortHook:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, 48(%rsp)
    movq %rdx, 56(%rsp)
    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movaps 16 + 0 * 16(%rcx), %xmm6
    movaps 16 + 1 * 16(%rcx), %xmm7
    movaps 16 + 2 * 16(%rcx), %xmm8
    movaps 16 + 3 * 16(%rcx), %xmm9
    movaps 16 + 4 * 16(%rcx), %xmm10
    movaps 16 + 5 * 16(%rcx), %xmm11
    movaps 16 + 6 * 16(%rcx), %xmm12
    movaps 16 + 7 * 16(%rcx), %xmm13
    movaps 16 + 8 * 16(%rcx), %xmm14
    movaps 16 + 9 * 16(%rcx), %xmm15
    movq (%rcx), %rdx
    movq %rdx, (%rax)
    movq 48(%rsp), %rcx
    movq 56(%rsp), %rdx
    call *HOST_SAVED_ABORT(%rip)
    ud2 /* the engine's abort does not return */
    .seh_endproc

/* The export itself is the trampoline, named by the hash; the linker directive exports it. */
#define KERNEL(hash, name, body, needs) \
    .text; .p2align 4; .globl #hash; .def #hash; .scl 2; .type 32; .endef; \
    .seh_proc #hash; #hash:; .seh_endprologue; \
    leaq EntryDescriptor_##hash(%rip), %r11; jmp EntryWrapperCommon; .seh_endproc; \
    .section .drectve, "yn"; .ascii " -export:", #hash; .text
#include "module/export_table.h"

#else

/* ---- System V x86-64 ----------------------------------------------------------------

   EntryWrapperCommon frame, rbp = rsp after the fixed allocation:
     rbp + 0    descriptor
     rbp + 8    integer result
     rbp + 16   xmm0..xmm7 arguments, 16 bytes each; later the float result
     rbp + 144  rdi, rsi, rdx, rcx, r8, r9 arguments
     rbp + 192  ContextRecord, 176 bytes, 16-byte aligned
     rbp + 368  saved rbp
     rbp + 376  return address
     rbp + 384  first stack-passed argument */

#define FRAME 368
#define DESCRIPTOR 0
#define INT_RESULT 8
#define XMM_ARGS 16
#define INT_ARGS 144
#define RECORD 192
#define STACK_ARGS 384

    .text
    .p2align 4
    .type EntryWrapperCommon, @function
EntryWrapperCommon:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbp, 0
    subq $FRAME, %rsp
    .cfi_adjust_cfa_offset FRAME
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp

    movaps %xmm6, RECORD + 16 + 0 * 16(%rbp)
    movaps %xmm7, RECORD + 16 + 1 * 16(%rbp)
    movaps %xmm8, RECORD + 16 + 2 * 16(%rbp)
    movaps %xmm9, RECORD + 16 + 3 * 16(%rbp)
    movaps %xmm10, RECORD + 16 + 4 * 16(%rbp)
    movaps %xmm11, RECORD + 16 + 5 * 16(%rbp)
    movaps %xmm12, RECORD + 16 + 6 * 16(%rbp)
    movaps %xmm13, RECORD + 16 + 7 * 16(%rbp)
    movaps %xmm14, RECORD + 16 + 8 * 16(%rbp)
    movaps %xmm15, RECORD + 16 + 9 * 16(%rbp)

    movq %rdi, INT_ARGS + 0(%rbp)
    movq %rsi, INT_ARGS + 8(%rbp)
    movq %rdx, INT_ARGS + 16(%rbp)
    movq %rcx, INT_ARGS + 24(%rbp)
    movq %r8, INT_ARGS + 32(%rbp)
    movq %r9, INT_ARGS + 40(%rbp)
    movaps %xmm0, XMM_ARGS + 0 * 16(%rbp)
    movaps %xmm1, XMM_ARGS + 1 * 16(%rbp)
    movaps %xmm2, XMM_ARGS + 2 * 16(%rbp)
    movaps %xmm3, XMM_ARGS + 3 * 16(%rbp)
    movaps %xmm4, XMM_ARGS + 4 * 16(%rbp)
    movaps %xmm5, XMM_ARGS + 5 * 16(%rbp)
    movaps %xmm6, XMM_ARGS + 6 * 16(%rbp)
    movaps %xmm7, XMM_ARGS + 7 * 16(%rbp)
    movq %r11, DESCRIPTOR(%rbp)

    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movq %rcx, RECORD(%rbp)
    leaq RECORD(%rbp), %rcx
    movq %rcx, (%rax)

    /* Room for the stack-passed arguments, rounded up to keep rsp 16-byte aligned, then
       the copy, slot by slot. */
    movq DESCRIPTOR(%rbp), %r11
    movq 8(%r11), %rax
    leaq 15(, %rax, 8), %r10
    andq $-16, %r10
    subq %r10, %rsp
    xorl %r10d, %r10d
1:  cmpq %rax, %r10
    jae 2f
    movq STACK_ARGS(%rbp, %r10, 8), %rcx
    movq %rcx, (%rsp, %r10, 8)
    incq %r10
    jmp 1b
2:
    movq INT_ARGS + 0(%rbp), %rdi
    movq INT_ARGS + 8(%rbp), %rsi
    movq INT_ARGS + 16(%rbp), %rdx
    movq INT_ARGS + 24(%rbp), %rcx
    movq INT_ARGS + 32(%rbp), %r8
    movq INT_ARGS + 40(%rbp), %r9
    movaps XMM_ARGS + 0 * 16(%rbp), %xmm0
    movaps XMM_ARGS + 1 * 16(%rbp), %xmm1
    movaps XMM_ARGS + 2 * 16(%rbp), %xmm2
    movaps XMM_ARGS + 3 * 16(%rbp), %xmm3
    movaps XMM_ARGS + 4 * 16(%rbp), %xmm4
    movaps XMM_ARGS + 5 * 16(%rbp), %xmm5
    movaps XMM_ARGS + 6 * 16(%rbp), %xmm6
    movaps XMM_ARGS + 7 * 16(%rbp), %xmm7
    call *(%r11)
    movq %rbp, %rsp

    movq %rax, INT_RESULT(%rbp)
    movaps %xmm0, XMM_ARGS(%rbp)
    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movq (%rcx), %rcx
    movq %rcx, (%rax)
    movq INT_RESULT(%rbp), %rax
    movaps XMM_ARGS(%rbp), %xmm0

    leaq FRAME(%rbp), %rsp
    .cfi_def_cfa %rsp, 16
    popq %rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbp
    ret
    .cfi_endproc
    .size EntryWrapperCommon, . - EntryWrapperCommon

    /* AbortHook keeps typeName and message on its stack across the accessor call; the
       extra 8 bytes keep rsp 16-byte aligned for both calls. */
    .p2align 4
    .globl AbortHook
    .hidden AbortHook
    .type AbortHook, @function
AbortHook:
    .cfi_startproc
    pushq %rdi
    .cfi_adjust_cfa_offset 8
    pushq %rsi
    .cfi_adjust_cfa_offset 8
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    call *HOST_CHAIN_ACCESSOR(%rip)
    movq (%rax), %rcx
    movaps 16 + 0 * 16(%rcx), %xmm6
    movaps 16 + 1 * 16(%rcx), %xmm7
    movaps 16 + 2 * 16(%rcx), %xmm8
    movaps 16 + 3 * 16(%rcx), %xmm9
    movaps 16 + 4 * 16(%rcx), %xmm10
    movaps 16 + 5 * 16(%rcx), %xmm11
    movaps 16 + 6 * 16(%rcx), %xmm12
    movaps 16 + 7 * 16(%rcx), %xmm13
    movaps 16 + 8 * 16(%rcx), %xmm14
    movaps 16 + 9 * 16(%rcx), %xmm15
    movq (%rcx), %rdx
    movq %rdx, (%rax)
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdi
    call *HOST_SAVED_ABORT(%rip)
    ud2 /* the engine's abort does not return */
    .cfi_endproc
    .size AbortHook, . - AbortHook

/* The export itself is the trampoline, named by the hash (default visibility). */
#define KERNEL(hash, name, body, needs) \
    .text; .p2align 4; .globl #hash; .type #hash, @function; #hash:; .cfi_startproc; \
    leaq EntryDescriptor_##hash(%rip), %r11; jmp EntryWrapperCommon; .cfi_endproc; \
    .size #hash, . - #hash
#include "module/export_table.h"

    .section .note.GNU-stack, "", @progbits

#endif
