/* Entry wrappers and the abort hook: all of the module's assembly.

   Every kernel export is its own wrapper: one ENTRY_WRAPPER macro per row of the export
   table, with the shape of the arguments its body reads (module/entry_wrapper.h,
   EntryShapeOfBody), which entry_shapes.cpp hands over as the generated include
   entry_shapes.inc. Each wrapper
     1. stores XMM6-XMM15 (on AArch64 v8-v15) into its record before anything can change them;
     2. keeps the argument registers its body reads, calls chainAccessor() and links the
        record: record.previous = *slot, *slot = &record;
     3. copies the stack-passed arguments its body reads to the bottom of its frame, reloads
        the argument registers and calls the body, so the body sees every argument it reads
        as the export received it;
     4. on Windows, reloads from the record those of XMM6-XMM15 that its body may change: the
        kernels' code there uses them as scratch registers (module/CMakeLists.txt), as all
        kernel code does under System V;
     5. keeps the body's result, calls chainAccessor() again and unlinks the record the slot
        names: *slot = (*slot)->previous;
     6. returns the result.
   Every wrapper keeps its record RECORD bytes above its stack pointer (above room for the
   most stack-passed arguments a body may take), where the unwinding hook finds it.

   AbortHook(typeName, message) takes over abortEntry after kinema.setup_extra: it restores
   XMM6-XMM15 (v8-v15) from the newest record of this thread, unlinks that record and calls the
   engine's abort, which does not return.

   Unwind information (SEH on Windows, CFI on Linux) covers every function here, so an
   exception raised by the engine's abort, checks or slerp unwinds through these frames; on
   Windows a wrapper's unwind information restores XMM6-XMM15 from its record.
   The wrappers' unwind information names a hook (entry_unwinding.cpp) that the unwinder
   calls for each wrapper frame it passes; it unlinks the frame's record when the chain head
   still names it. The normal path never runs it. */

/* RECORD, the record's size and field offsets, and the HostEntries slots used here: generated
   from their C++ declarations (entry_shapes.cpp). */
#include "entry_layout.inc"

#define HOST_CHAIN_ACCESSOR hostEntries + CHAIN_ACCESSOR_SLOT
#define HOST_SAVED_ABORT hostEntries + SAVED_ABORT_SLOT

#if defined(__aarch64__)

/* ---- AAPCS64 (Linux arm64) ------------------------------------------------------------

   ENTRY_WRAPPER name, body, integerRegisters, floatRegisters, stackSlots, result

   The first integerRegisters of x0-x7 and the first floatRegisters of v0-v7 carry arguments;
   the rest are on the stack from the caller's stack pointer up, 8 bytes each.

   Frame, from sp after the allocation (sp stays there until the epilogue, so the unwinding
   hook finds the record RECORD bytes above the stack pointer of every call made from here):
     0            the body's stack-passed arguments (room for the most any body takes)
     RECORD       ContextRecord, 176 bytes: previous, reserved, q8-q15 in the first eight
                  vector slots (the last two unused)
     INTEGERS     integer argument registers, 8 bytes each, rounded up to 16 bytes
     FLOATS       float argument registers, 16 bytes each
     RESULT       the body's result, 16 bytes
     LINK         the frame record: x29, then x30 (the return address); x29 points here
     FRAME        the caller's stack pointer, the canonical frame address; first stack-passed
                  argument

   The wrapper keeps all of q8-q15, of which the convention has it preserve only d8-d15: the
   engine's abort gets the whole registers back, which is at least what it may rely on. */

/* x16 = the HostEntries slot at offset from hostEntries (the module's own, reached without
   a relocation at load time). */
.macro LOAD_HOST_ENTRY slot
    adrp x16, hostEntries + \slot
    ldr x16, [x16, #:lo12:hostEntries + \slot]
.endm

.macro ENTRY_WRAPPER name, body, integerRegisters, floatRegisters, stackSlots, result
    .set INTEGERS, RECORD + RECORD_SIZE
    .set FLOATS, INTEGERS + ((\integerRegisters + 1) / 2) * 16
    .set RESULT, FLOATS + \floatRegisters * 16
    .set LINK, RESULT + 16
    .set FRAME, LINK + 16

    .text
    .p2align 4
    .globl "\name"
    .type "\name", %function
"\name":
    .cfi_startproc
    /* pc-relative, 4-byte signed: the routine is in this module, reached without a relocation */
    .cfi_personality 0x1b, EntryWrapperPersonality
    sub sp, sp, #FRAME
    .cfi_def_cfa_offset FRAME
    str x29, [sp, #LINK]
    str x30, [sp, #LINK + 8]
    .cfi_offset x29, LINK - FRAME
    .cfi_offset x30, LINK + 8 - FRAME
    add x29, sp, #LINK

    .set SLOT, 0
    .irp vector, q8, q9, q10, q11, q12, q13, q14, q15
    str \vector, [sp, #RECORD + RECORD_VECTORS + SLOT * 16]
    .set SLOT, SLOT + 1
    .endr
    .set POSITION, 0
    .irp integer, x0, x1, x2, x3, x4, x5, x6, x7
    .if POSITION < \integerRegisters
    str \integer, [sp, #INTEGERS + 8 * POSITION]
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, q0, q1, q2, q3, q4, q5, q6, q7
    .if POSITION < \floatRegisters
    str \vector, [sp, #FLOATS + 16 * POSITION]
    .endif
    .set POSITION, POSITION + 1
    .endr

    /* record.previous = *slot, *slot = &record */
    LOAD_HOST_ENTRY CHAIN_ACCESSOR_SLOT
    blr x16
    ldr x9, [x0]
    str x9, [sp, #RECORD + RECORD_PREVIOUS]
    add x9, sp, #RECORD
    str x9, [x0]

    .set SLOT, 0
    .rept \stackSlots
    ldr x9, [sp, #FRAME + 8 * SLOT]
    str x9, [sp, #8 * SLOT]
    .set SLOT, SLOT + 1
    .endr
    .set POSITION, 0
    .irp integer, x0, x1, x2, x3, x4, x5, x6, x7
    .if POSITION < \integerRegisters
    ldr \integer, [sp, #INTEGERS + 8 * POSITION]
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, q0, q1, q2, q3, q4, q5, q6, q7
    .if POSITION < \floatRegisters
    ldr \vector, [sp, #FLOATS + 16 * POSITION]
    .endif
    .set POSITION, POSITION + 1
    .endr
    bl \body

    /* the result kept across *slot = (*slot)->previous (kind as kinema::ResultKind) */
    .if \result == 1
    str x0, [sp, #RESULT]
    .elseif \result == 2
    str q0, [sp, #RESULT]
    .endif
    LOAD_HOST_ENTRY CHAIN_ACCESSOR_SLOT
    blr x16
    ldr x9, [x0]
    ldr x9, [x9, #RECORD_PREVIOUS]
    str x9, [x0]
    .if \result == 1
    ldr x0, [sp, #RESULT]
    .elseif \result == 2
    ldr q0, [sp, #RESULT]
    .endif

    ldr x29, [sp, #LINK]
    ldr x30, [sp, #LINK + 8]
    add sp, sp, #FRAME
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    ret
    .cfi_endproc
    .size "\name", . - "\name"
.endm

    /* AbortHook keeps typeName and message in its frame across the accessor call. Frame from
       sp: 0 the frame record (x29, x30), 16 x0, 24 x1. */
    .text
    .p2align 4
    .globl AbortHook
    .hidden AbortHook
    .type AbortHook, %function
AbortHook:
    .cfi_startproc
    stp x29, x30, [sp, #-32]!
    .cfi_def_cfa_offset 32
    .cfi_offset x29, -32
    .cfi_offset x30, -24
    mov x29, sp
    stp x0, x1, [sp, #16]
    LOAD_HOST_ENTRY CHAIN_ACCESSOR_SLOT
    blr x16
    ldr x9, [x0]
    .set SLOT, 0
    .irp vector, q8, q9, q10, q11, q12, q13, q14, q15
    ldr \vector, [x9, #RECORD_VECTORS + SLOT * 16]
    .set SLOT, SLOT + 1
    .endr
    ldr x10, [x9, #RECORD_PREVIOUS]
    str x10, [x0]
    ldp x0, x1, [sp, #16]
    LOAD_HOST_ENTRY SAVED_ABORT_SLOT
    blr x16
    brk #1 /* the engine's abort does not return */
    .cfi_endproc
    .size AbortHook, . - AbortHook

    .section .note.GNU-stack, "", %progbits

#else

/* XMM6-XMM15 into the ten vector slots of the record at offset from rsp. */
.macro SAVE_VECTORS record
    movaps %xmm6, \record + RECORD_VECTORS + 0 * 16(%rsp)
    movaps %xmm7, \record + RECORD_VECTORS + 1 * 16(%rsp)
    movaps %xmm8, \record + RECORD_VECTORS + 2 * 16(%rsp)
    movaps %xmm9, \record + RECORD_VECTORS + 3 * 16(%rsp)
    movaps %xmm10, \record + RECORD_VECTORS + 4 * 16(%rsp)
    movaps %xmm11, \record + RECORD_VECTORS + 5 * 16(%rsp)
    movaps %xmm12, \record + RECORD_VECTORS + 6 * 16(%rsp)
    movaps %xmm13, \record + RECORD_VECTORS + 7 * 16(%rsp)
    movaps %xmm14, \record + RECORD_VECTORS + 8 * 16(%rsp)
    movaps %xmm15, \record + RECORD_VECTORS + 9 * 16(%rsp)
.endm

/* XMM6-XMM15 back from the vector slots of the record rcx points to. */
.macro RESTORE_VECTORS
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movaps RECORD_VECTORS + SLOT * 16(%rcx), %\vector
    .set SLOT, SLOT + 1
    .endr
.endm

/* With rax the chain-head slot chainAccessor() returned: record.previous = *slot, then
   *slot = &record. */
.macro LINK_RECORD record
    movq (%rax), %rcx
    movq %rcx, \record + RECORD_PREVIOUS(%rsp)
    leaq \record(%rsp), %rcx
    movq %rcx, (%rax)
.endm

/* With rax the chain-head slot: *slot = (*slot)->previous. */
.macro UNLINK_RECORD
    movq (%rax), %rcx
    movq RECORD_PREVIOUS(%rcx), %rcx
    movq %rcx, (%rax)
.endm

/* count 8-byte stack slots from offset from to offset to, both from rsp, through rax. */
.macro COPY_STACK_SLOTS count, from, to
    .set SLOT, 0
    .rept \count
    movq \from + 8 * SLOT(%rsp), %rax
    movq %rax, \to + 8 * SLOT(%rsp)
    .set SLOT, SLOT + 1
    .endr
.endm

/* The body's result, kept across the unlink at offset from rsp (kind: 0 none, 1 integer,
   2 float, as kinema::ResultKind). */
.macro KEEP_RESULT kind, at
    .if \kind == 1
    movq %rax, \at(%rsp)
    .elseif \kind == 2
    movaps %xmm0, \at(%rsp)
    .endif
.endm

.macro RELOAD_RESULT kind, at
    .if \kind == 1
    movq \at(%rsp), %rax
    .elseif \kind == 2
    movaps \at(%rsp), %xmm0
    .endif
.endm

#if defined(_WIN32)

/* VECTORS_USED_<body>: the XMM6-XMM15 each body may change, bit i for XMM(6 + i); generated
   from the kernels' objects (cmake/vector_registers_used.py). */
#include "vector_registers_used.inc"

/* ---- Windows x64 ------------------------------------------------------------------

   ENTRY_WRAPPER name, body, integerPositions, floatPositions, stackSlots, result

   Parameter i < 4 arrives in rcx, rdx, r8, r9 by position, or in xmm i when bit i of
   floatPositions is set; the rest follow the caller's 32-byte home area on the stack.

   Frame, from rsp after the allocation (the establisher frame of the unwind information):
     0            32-byte home area for the calls made from here
     32           the body's stack-passed arguments (room for the most any body takes)
     RECORD       ContextRecord, 176 bytes
     FLOATS       xmm0-xmm3 arguments, 16 bytes per position
     RESULT       the body's result, then 8 bytes of padding
     FRAME        return address
     FRAME + 8    caller-provided home area: the integer argument registers are kept here
     FRAME + 40   first stack-passed argument */

.macro ENTRY_WRAPPER name, body, integerPositions, floatPositions, stackSlots, result
    .set FLOATS, RECORD + RECORD_SIZE
    .set RESULT, FLOATS + 4 * 16
    .set FRAME, RESULT + 16 + 8

    .text
    .p2align 4
    .globl "\name"
    .def "\name"; .scl 2; .type 32; .endef
    .seh_proc "\name"
"\name":
    .seh_handler EntryWrapperUnwindHandler, @unwind
    subq $FRAME, %rsp
    .seh_stackalloc FRAME
    /* Part of the prologue, so that unwinding through this frame restores all ten from the
       record: the body does not keep them (module/CMakeLists.txt). */
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    movaps %\vector, RECORD + RECORD_VECTORS + SLOT * 16(%rsp)
    .seh_savexmm %\vector, RECORD + RECORD_VECTORS + SLOT * 16
    .set SLOT, SLOT + 1
    .endr
    .seh_endprologue

    .set POSITION, 0
    .irp integer, rcx, rdx, r8, r9
    .if (\integerPositions >> POSITION) & 1
    movq %\integer, FRAME + 8 + 8 * POSITION(%rsp)
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, xmm0, xmm1, xmm2, xmm3
    .if (\floatPositions >> POSITION) & 1
    movaps %\vector, FLOATS + 16 * POSITION(%rsp)
    .endif
    .set POSITION, POSITION + 1
    .endr

    call *HOST_CHAIN_ACCESSOR(%rip)
    LINK_RECORD RECORD

    COPY_STACK_SLOTS \stackSlots, FRAME + 40, 32
    .set POSITION, 0
    .irp integer, rcx, rdx, r8, r9
    .if (\integerPositions >> POSITION) & 1
    movq FRAME + 8 + 8 * POSITION(%rsp), %\integer
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, xmm0, xmm1, xmm2, xmm3
    .if (\floatPositions >> POSITION) & 1
    movaps FLOATS + 16 * POSITION(%rsp), %\vector
    .endif
    .set POSITION, POSITION + 1
    .endr
    call \body

    /* The body may have used some of XMM6-XMM15 as scratch; the accessor, in the engine's
       convention, keeps them. */
    .set SLOT, 0
    .irp vector, xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15
    .if (VECTORS_USED_\body >> SLOT) & 1
    movaps RECORD + RECORD_VECTORS + SLOT * 16(%rsp), %\vector
    .endif
    .set SLOT, SLOT + 1
    .endr
    KEEP_RESULT \result, RESULT
    call *HOST_CHAIN_ACCESSOR(%rip)
    UNLINK_RECORD
    RELOAD_RESULT \result, RESULT

    addq $FRAME, %rsp
    ret
    .seh_endproc

    /* The linker directive exports it by name. */
    .section .drectve, "yn"
    .ascii " -export:\name"
    .text
.endm

    /* AbortHook frame: rsp + 0 home area for the calls made from here, rsp + 40 return
       address, rsp + 48 and rsp + 56 the caller-provided home slots of rcx and rdx. */
    .text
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
    RESTORE_VECTORS
    movq RECORD_PREVIOUS(%rcx), %rdx
    movq %rdx, (%rax)
    movq 48(%rsp), %rcx
    movq 56(%rsp), %rdx
    call *HOST_SAVED_ABORT(%rip)
    ud2 /* the engine's abort does not return */
    .seh_endproc

#else

/* ---- System V x86-64 ----------------------------------------------------------------

   ENTRY_WRAPPER name, body, integerRegisters, floatRegisters, stackSlots, result

   The first integerRegisters of rdi, rsi, rdx, rcx, r8, r9 and the first floatRegisters of
   xmm0-xmm7 carry arguments; the rest are on the stack above the return address.

   Frame, from rsp after the allocation:
     0            the body's stack-passed arguments (room for the most any body takes)
     RECORD       ContextRecord, 176 bytes
     INTEGERS     integer argument registers, 8 bytes each, rounded up to 16 bytes
     FLOATS       float argument registers, 16 bytes each
     RESULT       the body's result, then 8 bytes of padding
     FRAME        return address
     FRAME + 8    first stack-passed argument */

.macro ENTRY_WRAPPER name, body, integerRegisters, floatRegisters, stackSlots, result
    .set INTEGERS, RECORD + RECORD_SIZE
    .set FLOATS, INTEGERS + ((\integerRegisters + 1) / 2) * 16
    .set RESULT, FLOATS + \floatRegisters * 16
    .set FRAME, RESULT + 16 + 8

    .text
    .p2align 4
    .globl "\name"
    .type "\name", @function
"\name":
    .cfi_startproc
    /* pc-relative, 4-byte signed: the routine is in this module, reached without a relocation */
    .cfi_personality 0x1b, EntryWrapperPersonality
    subq $FRAME, %rsp
    .cfi_adjust_cfa_offset FRAME

    SAVE_VECTORS RECORD
    .set POSITION, 0
    .irp integer, rdi, rsi, rdx, rcx, r8, r9
    .if POSITION < \integerRegisters
    movq %\integer, INTEGERS + 8 * POSITION(%rsp)
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7
    .if POSITION < \floatRegisters
    movaps %\vector, FLOATS + 16 * POSITION(%rsp)
    .endif
    .set POSITION, POSITION + 1
    .endr

    call *HOST_CHAIN_ACCESSOR(%rip)
    LINK_RECORD RECORD

    COPY_STACK_SLOTS \stackSlots, FRAME + 8, 0
    .set POSITION, 0
    .irp integer, rdi, rsi, rdx, rcx, r8, r9
    .if POSITION < \integerRegisters
    movq INTEGERS + 8 * POSITION(%rsp), %\integer
    .endif
    .set POSITION, POSITION + 1
    .endr
    .set POSITION, 0
    .irp vector, xmm0, xmm1, xmm2, xmm3, xmm4, xmm5, xmm6, xmm7
    .if POSITION < \floatRegisters
    movaps FLOATS + 16 * POSITION(%rsp), %\vector
    .endif
    .set POSITION, POSITION + 1
    .endr
    call \body

    KEEP_RESULT \result, RESULT
    call *HOST_CHAIN_ACCESSOR(%rip)
    UNLINK_RECORD
    RELOAD_RESULT \result, RESULT

    addq $FRAME, %rsp
    .cfi_adjust_cfa_offset -FRAME
    ret
    .cfi_endproc
    .size "\name", . - "\name"
.endm

    /* AbortHook keeps typeName and message on its stack across the accessor call; the
       extra 8 bytes keep rsp 16-byte aligned for both calls. */
    .text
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
    RESTORE_VECTORS
    movq RECORD_PREVIOUS(%rcx), %rdx
    movq %rdx, (%rax)
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdi
    call *HOST_SAVED_ABORT(%rip)
    ud2 /* the engine's abort does not return */
    .cfi_endproc
    .size AbortHook, . - AbortHook

    .section .note.GNU-stack, "", @progbits

#endif

#endif

/* One wrapper per export, in the order of the export table. */
#include "entry_shapes.inc"
