// The shape of every export's entry wrapper, handed from C++ to the assembler.
//
// The argument registers a wrapper keeps, the stack slots it copies and the result it holds
// follow from its body's signature, which only the compiler knows. This file is compiled to
// assembly text, never to an object, and its lines marked "#shapes:" become the include that
// entry_wrappers.S assembles:
//   .set RECORD, <bytes from a wrapper's stack pointer up to its record>
//   ENTRY_WRAPPER <hash>, <body symbol>, <the four numbers of the body's EntryShape>
// with one ENTRY_WRAPPER line per row of the export table. The compiler prints the body's
// symbol, so each wrapper calls its body directly. A function's address is an assembler
// constant only in code that is not position-independent, which is how this file is
// compiled; nothing of it is linked.

#include "module/entry_wrapper.h"
#include "module/kernel_bodies.h"

#if defined(_WIN32)
#define REGISTER_OPERANDS(shape) "i"(shape.integerPositions), "i"(shape.floatPositions)
#else
#define REGISTER_OPERANDS(shape) "i"(shape.integerRegisters), "i"(shape.floatRegisters)
#endif

namespace
{

[[gnu::used]] void EmitEntryShapes()
{
    asm volatile("\n#shapes: .set RECORD, %c0\n" : : "i"(kinema::RecordAboveStackPointer));
#define KERNEL(hash, name, body, needs)                                                                      \
    {                                                                                                        \
        constexpr kinema::EntryShape shape = kinema::EntryShapeOf(&kinema::body);                            \
        asm volatile("\n#shapes: ENTRY_WRAPPER " #hash ", %c0, %c1, %c2, %c3, %c4\n"                         \
                     :                                                                                       \
                     : "i"(&kinema::body), REGISTER_OPERANDS(shape), "i"(shape.stackSlots),                  \
                       "i"(static_cast<std::uint32_t>(shape.result)));                                       \
    }
#include "module/export_table.h"
}

} // namespace
