// One EntryDescriptor per exported kernel, read by its trampoline in entry_wrappers.S.

#include "module/entry_wrapper.h"
#include "module/kernel_bodies.h"

#define KERNEL(hash, name, body, needs)                                                                      \
    extern "C" constinit const auto EntryDescriptor_##hash = burst::MakeEntryDescriptor(&burst::body);
#include "module/export_table.h"
