// The shape of every export's entry wrapper, handed from C++ to the assembler.
//
// The argument registers a wrapper keeps, the stack slots it copies and the result it holds
// follow from its body's signature, which only the compiler knows; the record's layout and the
// slots of HostEntries that the assembly reaches follow from their declarations. This file is
// compiled to assembly text, never to an object. Its lines marked "#layout:" become
// entry_layout.inc, which entry_wrappers.S includes first:
//   .set RECORD, <bytes from a wrapper's stack pointer up to its record>
//   .set RECORD_SIZE, RECORD_PREVIOUS, RECORD_VECTORS, CHAIN_ACCESSOR_SLOT, SAVED_ABORT_SLOT
// and its lines marked "#shapes:" become entry_shapes.inc, which it includes last:
//   ENTRY_WRAPPER <hash>, <body symbol>, <the four numbers of the body's EntryShape>
// with one ENTRY_WRAPPER line per row of the export table. The compiler prints the body's
// symbol, so each wrapper calls its body directly. A function's address is an assembler
// constant only in code that is not position-independent, which is how this file is
// compiled; nothing of it is linked.

#include "core/host_entries.h"
#include "module/entry_wrapper.h"
#include "module/kernel_bodies.h"

#include <cstddef>

#if defined(_WIN32)
#define REGISTER_OPERANDS(shape) "i"(shape.integerPositions), "i"(shape.floatPositions)
#else
#define REGISTER_OPERANDS(shape) "i"(shape.integerRegisters), "i"(shape.floatRegisters)
#endif

namespace
{

[[gnu::used]] void EmitEntryShapes()
{
    // The layout the assembly reaches into, from the declarations it must agree with.
    asm volatile("\n#layout: .set RECORD, %c0"
                 "\n#layout: .set RECORD_SIZE, %c1"
                 "\n#layout: .set RECORD_PREVIOUS, %c2"
                 "\n#layout: .set RECORD_VECTORS, %c3"
                 "\n#layout: .set CHAIN_ACCESSOR_SLOT, %c4"
                 "\n#layout: .set SAVED_ABORT_SLOT, %c5\n"
                 :
                 : "i"(kinema::RecordAboveStackPointer), "i"(sizeof(kinema::ContextRecord)),
                   "i"(offsetof(kinema::ContextRecord, previous)),
                   "i"(offsetof(kinema::ContextRecord, savedVectors)),
                   "i"(offsetof(kinema::HostEntries, chainAccessor)),
                   "i"(offsetof(kinema::HostEntries, savedAbortEntry)));
#define KERNEL(hash, name, body, needs)                                                                      \
    {                                                                                                        \
        constexpr kinema::EntryShape shape = kinema::EntryShapeOfBody<&kinema::body>();                      \
        asm volatile("\n#shapes: ENTRY_WRAPPER " #hash ", %c0, %c1, %c2, %c3, %c4\n"                         \
                     :                                                                                       \
                     : "i"(&kinema::body), REGISTER_OPERANDS(shape), "i"(shape.stackSlots),                  \
                       "i"(static_cast<std::uint32_t>(shape.result)));                                       \
    }
#include "module/export_table.h"
}

} // namespace
