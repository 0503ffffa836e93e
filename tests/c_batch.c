/* The batched C calls from C. The oracle is the single call: a batch must leave memory exactly as
   the single calls do when made one element after another at the same addresses, whatever the
   layout of its arrays (separate, padded, interleaved, reversed, broadcast or overlapping one
   another), with the same status, failing element and report. Every kernel comes from
   KINEMA_BATCH_KERNELS, its typed calls spelled by the preprocessor from its parameter list. */

#include "tests/c_batch.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* ---- The kernels with a batched call --------------------------------------------------------- */

/* A kernel's single call and typed batched call, each taking its arrays as void pointers. */
typedef KinemaStatus (*SingleCall)(const KinemaModule* module, void* const* arguments);
/* A kernel's batched call takes count elements, one element-0 pointer and one byte stride per
   array, and the number of elements done. */
typedef KinemaStatus (*TypedBatch)(const KinemaModule* module, size_t count, void* const* arguments,
                                   const ptrdiff_t* strides, size_t* completed);

/* How DEFINE_CALLS hands an array to the single call: a VALUE element is read through its pointer,
   while POINTER and RESULT elements are passed as pointers. */
typedef enum ArrayKind
{
    ARRAY_VALUE,   /* the kernel takes it by value */
    ARRAY_POINTER, /* through a pointer, read or written */
    ARRAY_RESULT
} ArrayKind;

/* One entry per parameter, spelled by SHAPE: size comes from sizeof, and element and name are the
   stringized type and parameter name. */
typedef struct ArrayShape
{
    ArrayKind kind;
    int size;            /* of one element, in bytes */
    const char* element; /* its C type */
    const char* name;
} ArrayShape;

enum
{
    /* Bounds the shapes of one kernel and every arguments or strides array built from them. */
    MAX_ARRAYS = 24
};

typedef struct BatchKernel
{
    const char* name;
    SingleCall single;
    TypedBatch typed;
    /* Spelled as PARAMETERS(ONE, PLUS), so a kernel with three parameters gets 1 + 1 + 1 = 3. */
    int arrays; /* the parameters', then the result's */
    ArrayShape shapes[MAX_ARRAYS];
} BatchKernel;

/* Passed as the separator to a kernel's PARAMETERS, so the items come out comma-separated
   (argument lists, initialisers) or summed (the array count). */
#define COMMA() ,
#define PLUS() +
#define ONE(kind, element, name, position) 1
#define SHAPE(kind, element, name, position)                                                                 \
    {                                                                                                        \
        ARRAY_##kind, (int)sizeof(element), #element, #name                                                  \
    }

/* In a single call, position indexes the arguments array built by Arguments for one element. */
#define SINGLE_ARGUMENT_VALUE(element, position) *(const element*)arguments[position]
#define SINGLE_ARGUMENT_POINTER(element, position) (element*)arguments[position]
#define SINGLE_ARGUMENT_RESULT(element, position) (element*)arguments[position]
#define SINGLE_ARGUMENT(kind, element, name, position) SINGLE_ARGUMENT_##kind(element, position)

/* In a batched call, each array becomes a pointer followed by its stride, taken from the same
   position in strides. */
#define BATCH_ARGUMENT_VALUE(element, position) (const element*)arguments[position], strides[position]
#define BATCH_ARGUMENT_POINTER(element, position) (element*)arguments[position], strides[position]
#define BATCH_ARGUMENT_RESULT(element, position) (element*)arguments[position], strides[position]
#define BATCH_ARGUMENT(kind, element, name, position) BATCH_ARGUMENT_##kind(element, position)

/* Wraps each kernel's KinemaName and KinemaNameBatch in the SingleCall and TypedBatch signatures,
   so every kernel can be driven from one void-pointer arguments array indexed by parameter
   position. */
#define DEFINE_CALLS(Name, PARAMETERS)                                                                       \
    static KinemaStatus Single##Name(const KinemaModule* module, void* const* arguments)                     \
    {                                                                                                        \
        return Kinema##Name(module, PARAMETERS(SINGLE_ARGUMENT, COMMA));                                     \
    }                                                                                                        \
    static KinemaStatus Batch##Name(const KinemaModule* module, size_t count, void* const* arguments,        \
                                    const ptrdiff_t* strides, size_t* completed)                             \
    {                                                                                                        \
        return Kinema##Name##Batch(module, count, PARAMETERS(BATCH_ARGUMENT, COMMA), completed);             \
    }
/* One Single and one Batch wrapper for each kernel that has a batched call. */
KINEMA_BATCH_KERNELS(DEFINE_CALLS)

#define KERNEL_ROW(Name, PARAMETERS)                                                                         \
    {#Name, Single##Name, Batch##Name, PARAMETERS(ONE, PLUS), {PARAMETERS(SHAPE, COMMA)}},
static const BatchKernel kernels[] = {KINEMA_BATCH_KERNELS(KERNEL_ROW)};
/* The number of rows in kernels, used as every loop's bound. */
enum
{
    KERNELS = sizeof kernels / sizeof kernels[0]
};

/* A linear search by name; NULL means the kernel has no batched call, which the refusal checks
   rely on. */
static const BatchKernel* KernelNamed(const char* name)
{
    for (int k = 0; k < KERNELS; ++k)
        if (strcmp(kernels[k].name, name) == 0) return &kernels[k];
    return NULL;
}

/* Only by-value int32_t parameters count as integers: Fill gives them counts and modes, and
   OVERLAPPING keeps them out of the shared float region. */
static int IsInteger(const ArrayShape* shape)
{
    return shape->kind == ARRAY_VALUE && strcmp(shape->element, "int32_t") == 0;
}

static int IsRead(const ArrayShape* shape)
{
    /* An array is only read when it is taken by value or through a const pointer; BROADCAST_INPUTS
       puts exactly these at stride 0. */
    return shape->kind == ARRAY_VALUE || strncmp(shape->element, "const ", 6) == 0;
}

static int Alignment(const ArrayShape* shape)
{
    return shape->size == 1 ? 1 : 4; /* KinemaTruth; everything else is made of 4-byte words */
}

/* ---- Faults ----------------------------------------------------------------------------------- */

typedef struct Faults
{
    int count;
    char* why;
    size_t capacity;
} Faults;

/* Every fault is counted, but only the first is written into why, truncated to capacity by
   vsnprintf. */
static void Fault(Faults* faults, const char* format, ...)
{
    if (faults->count++ > 0) return; /* the first fault is described */
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(faults->why, faults->capacity, format, arguments);
    va_end(arguments);
}

/* ---- Seeded inputs ------------------------------------------------------------------------------ */

typedef struct Seeded
{
    uint64_t state;
} Seeded;

/* splitmix64: the same words on every platform and compiler. */
static uint64_t NextWord(Seeded* seeded)
{
    uint64_t z = (seeded->state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

/* What the kernels' special cases are about: signed zeros, infinities, quiet and signalling NaNs
   of both signs with payloads, subnormals, the extremes, and ordinary small values. */
static const uint32_t specialFloats[] = {0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                                         0xFFC00000u, 0x7FC0BEEFu, 0xFFE12345u, 0x7F800001u, 0xFFA00001u,
                                         0x00000001u, 0x80000001u, 0x007FFFFFu, 0x807FFFFFu, 0x00400000u,
                                         0x00800000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x3F800000u, 0xBF800000u,
                                         0x3F000000u, 0x40490FDBu, 0x33D6BF95u, 0x42B40000u, 0x43340000u};

static uint32_t SeededFloatBits(Seeded* seeded)
{
    const uint64_t word = NextWord(seeded);
    /* The low two bits choose the kind: half the words come from specialFloats, a quarter are
       small values, and a quarter are raw bits. */
    switch (word & 3u)
    {
    case 0:
    case 1:
        return specialFloats[(word >> 8) % (sizeof specialFloats / sizeof specialFloats[0])];
    case 2: /* in [-8, 8): sign, exponent 2^-6 .. 2^2, any mantissa */
        /* 0x79 is a biased exponent of 121, so 121 through 129 give 2^-6 through 2^2; with the
           mantissa factor below 2, the magnitude stays under 8. */
        return (uint32_t)((word >> 63) << 31) | ((uint32_t)(0x79u + (word >> 8) % 9u) << 23) |
               ((uint32_t)(word >> 32) & 0x7FFFFFu);
    default:
        return (uint32_t)(word >> 32); /* any pattern */
    }
}

/* Counts and modes: the ends of int32_t and small values (a count is work done). */
static const int32_t seededIntegers[] = {INT32_MIN, -7, -1, 0, 1, 2, 3, 4, 16, 100, INT32_MAX - 99};

static int32_t SeededInteger(Seeded* seeded, int allowLarge)
{
    /* Without allowLarge, the last entry (INT32_MAX - 99) is dropped from the choice. */
    const size_t kinds = sizeof seededIntegers / sizeof seededIntegers[0] - (allowLarge ? 0 : 1);
    return seededIntegers[NextWord(seeded) % kinds];
}

/* ---- Where the arrays lie --------------------------------------------------------------------- */

typedef enum Layout
{
    SEPARATE,         /* each array its own, elements packed */
    PADDED,           /* each array its own, 4 bytes between elements */
    INTERLEAVED,      /* one record per element holding every array's element, KinemaTruth unaligned */
    REVERSED,         /* each array its own, from its last element back: negative strides */
    BROADCAST_INPUTS, /* one element of each array read, stride 0; the written ones their own */
    ALL_BROADCAST,    /* stride 0 everywhere: each element reads what the one before wrote */
    OVERLAPPING,      /* the float arrays in one place 4 bytes apart: elements overlap each other */
    LAYOUTS
} Layout;

static const char* const layoutNames[] = {"separate",         "padded",        "interleaved", "reversed",
                                          "broadcast inputs", "all broadcast", "overlapping"};

enum
{
    ARENA_BYTES = 16384
};

/* The memory a case starts from, and copies of it for the single calls, the typed batch and the
   generic batch. */
typedef union Arena
{
    unsigned char bytes[ARENA_BYTES];
    /* The double member aligns the bytes at least as strictly as a double, so offsets that are
       multiples of 4 stay aligned for every element type. */
    double alignment;
} Arena;
/* Indexed by the enum below: the prepared memory, then one working copy for each way of calling. */
static Arena arenas[4];
enum
{
    PREPARED,
    SINGLE_CALLS,
    TYPED_BATCH,
    GENERIC_BATCH,
    /* The refusal checks copy PREPARED into this arena before a refused call and compare the two
       afterwards, since the refused calls' arguments point into PREPARED itself. */
    UNTOUCHED = SINGLE_CALLS /* what a refusal must leave the prepared memory as */
};

typedef struct Placement
{
    /* For REVERSED this is the highest slot of the array, and the stride then steps downwards. */
    size_t offset[MAX_ARRAYS]; /* of element 0 */
    ptrdiff_t stride[MAX_ARRAYS];
    /* The bytes from the start of the arena that the layout covers; cases where this reaches
       ARENA_BYTES - 4 are refused. */
    size_t used;
} Placement;

static size_t Aligned(size_t at, size_t alignment)
{
    /* Rounds up to a multiple; for example, Aligned(13, 4) = 16. */
    return (at + alignment - 1) / alignment * alignment;
}

static Placement Place(const BatchKernel* kernel, Layout layout, size_t count)
{
    Placement p;
    memset(&p, 0, sizeof p);
    size_t cursor = 0;
    /* Arrays of float3, truth and float get offsets 0, 12 and 16 and a record of 20 bytes, so
       every array's stride is 20. */
    if (layout == INTERLEAVED)
    {
        size_t record = 0;
        for (int a = 0; a < kernel->arrays; ++a)
        {
            record = Aligned(record, (size_t)Alignment(&kernel->shapes[a]));
            p.offset[a] = record;
            record += (size_t)kernel->shapes[a].size;
        }
        /* Rounding the record to 4 keeps the 4-byte members aligned in every record, not just the
           first. */
        record = Aligned(record, 4);
        for (int a = 0; a < kernel->arrays; ++a)
            p.stride[a] = (ptrdiff_t)record;
        p.used = record * count;
        return p;
    }
    if (layout == OVERLAPPING)
    {
        /* The float arrays from one place, each 4 bytes after the one before, stride 4; the
           integers and truths apart, so that no written float becomes a count. */
        size_t shared = 0;
        /* The shared arrays start 4 bytes apart, each with stride 4, so element i of one array
           shares words with element i - 1 of the next array and, when wider than 4 bytes, with its
           own neighbours. */
        for (int a = 0; a < kernel->arrays; ++a)
            if (!IsInteger(&kernel->shapes[a]) && kernel->shapes[a].size % 4 == 0)
            {
                p.offset[a] = 4 * shared++;
                p.stride[a] = 4;
            }
        /* The shared region ends at 4 * (shared - 1) + 4 * (count - 1) + size, which stays below
           this start for elements of up to 36 bytes. */
        cursor = 4 * (shared + count) + 28;
    }
    for (int a = 0; a < kernel->arrays; ++a)
    {
        const ArrayShape* shape = &kernel->shapes[a];
        const size_t size = (size_t)shape->size;
        /* The arrays already placed in the shared region are the only ones with a nonzero stride
           at this point, since memset cleared the rest. */
        if (layout == OVERLAPPING && p.stride[a] != 0) continue;
        cursor = Aligned(cursor, 4);
        /* Under OVERLAPPING, the integer and truth arrays left over are packed, each in its own
           block with stride equal to its size, rather than broadcast. */
        const int broadcast =
            layout == ALL_BROADCAST || (layout == BROADCAST_INPUTS && IsRead(shape)) || layout == OVERLAPPING;
        if (broadcast)
        {
            p.offset[a] = cursor;
            p.stride[a] = layout == OVERLAPPING ? (ptrdiff_t)size : 0;
            cursor += layout == OVERLAPPING ? size * count : size;
        }
        else if (layout == REVERSED)
        {
            /* With 4-byte elements, count 5 and cursor 0, element 0 sits at 16 with stride -4, and
               element 4 sits at 0. */
            p.offset[a] = cursor + size * (count - 1);
            p.stride[a] = -(ptrdiff_t)size;
            cursor += size * count;
        }
        else
        {
            /* PADDED leaves a 4-byte gap after each element, so a write past its element lands in
               a gap that the comparison still checks. */
            const size_t stride = size + (layout == PADDED ? 4 : 0);
            p.offset[a] = cursor;
            p.stride[a] = (ptrdiff_t)stride;
            cursor += stride * count;
        }
    }
    p.used = cursor;
    return p;
}

static unsigned char* ElementAt(unsigned char* base, const Placement* p, int array, size_t element)
{
    /* The stride is signed, so REVERSED elements come out below element 0. */
    return base + (ptrdiff_t)p->offset[array] + (ptrdiff_t)element * p->stride[array];
}

/* Seeded bits in every word, then the integer and truth elements set to their kinds of value. */
static void Fill(const BatchKernel* kernel, const Placement* p, size_t count, uint64_t seed)
{
    Seeded seeded = {seed};
    unsigned char* base = arenas[PREPARED].bytes;
    /* The words past used, up to 64 bytes and capped at the arena, get seeded bits too, so padding
       and gaps hold the same varied patterns in every copy. */
    const size_t end = Aligned(p->used, 4) + 64;
    for (size_t at = 0; at < end && at + 4 <= ARENA_BYTES; at += 4)
    {
        const uint32_t bits = SeededFloatBits(&seeded);
        memcpy(base + at, &bits, 4);
    }
    /* These overwrite the seeded floats: integers come from seededIntegers, and truths get any
       byte. */
    for (int a = 0; a < kernel->arrays; ++a)
        for (size_t i = 0; i < count; ++i)
            if (IsInteger(&kernel->shapes[a]))
            {
                /* CubicBezierLength is the only kernel denied the large count INT32_MAX - 99. */
                const int32_t value = SeededInteger(&seeded, strcmp(kernel->name, "CubicBezierLength") != 0);
                memcpy(ElementAt(base, p, a, i), &value, 4);
            }
            else if (kernel->shapes[a].size == 1)
                *ElementAt(base, p, a, i) = (unsigned char)NextWord(&seeded);
}

/* ---- One case: the typed batch, the generic batch and the single calls ------------------------- */

static void Arguments(unsigned char* base, const BatchKernel* kernel, const Placement* p, size_t element,
                      void** arguments)
{
    /* Gives one element's address in every array; the batched calls get element 0 and walk the
       rest through the strides. */
    for (int a = 0; a < kernel->arrays; ++a)
        arguments[a] = ElementAt(base, p, a, element);
}

/* Runs the prepared memory through the three ways, each in its own copy, and compares what they
   did. */
static void RunAndCompare(const KinemaModule* module, const BatchKernel* kernel, const Placement* p,
                          size_t count, const char* label, Faults* faults)
{
    /* All three copies start from the same prepared bytes, so any difference at the end comes from
       the calls. */
    for (int copy = SINGLE_CALLS; copy <= GENERIC_BATCH; ++copy)
        memcpy(arenas[copy].bytes, arenas[PREPARED].bytes, ARENA_BYTES);
    void* arguments[MAX_ARRAYS];

    /* The single calls, element after element, up to the first that fails. */
    KinemaStatus expected = KINEMA_OK;
    /* If no single call fails, the expectation is KINEMA_OK, all count elements done, and an empty
       report. */
    size_t expectedCompleted = count;
    char expectedReport[512] = "";
    /* The single calls stop at the first failure, so expectedCompleted is the index of the failing
       element; for example, a failure at element 2 means 2 completed. */
    for (size_t i = 0; i < count; ++i)
    {
        Arguments(arenas[SINGLE_CALLS].bytes, kernel, p, i, arguments);
        const KinemaStatus status = kernel->single(module, arguments);
        if (status != KINEMA_OK)
        {
            expected = status;
            expectedCompleted = i;
            snprintf(expectedReport, sizeof expectedReport, "%s: %s", KinemaLastErrorType(),
                     KinemaLastErrorMessage());
            break;
        }
    }

    /* The generic call selects its kernel by row, so the index is looked up by the kernel's name. */
    const int row = KinemaKernelIndex(kernel->name);
    for (int way = 0; way < 2; ++way)
    {
        unsigned char* base = arenas[way == 0 ? TYPED_BATCH : GENERIC_BATCH].bytes;
        Arguments(base, kernel, p, 0, arguments);
        /* A sentinel that no case's count matches, so a call that never writes completed shows up
           as a mismatch. */
        size_t completed = 12345;
        const KinemaStatus status =
            way == 0 ? kernel->typed(module, count, arguments, p->stride, &completed)
                     : KinemaCallBatch(module, row, count, arguments, p->stride, &completed);
        const char* const how = way == 0 ? "Batch" : " through KinemaCallBatch";
        char report[512] = "";
        if (status != KINEMA_OK)
            snprintf(report, sizeof report, "%s: %s", KinemaLastErrorType(), KinemaLastErrorMessage());
        /* The report is compared only once status and completed agree; the memory is then compared
           over the whole arena, and the first differing byte is reported. */
        if (status != expected || completed != expectedCompleted)
            Fault(faults, "%s%s, %s: status %d after %zu elements, the single calls %d after %zu (%s)",
                  kernel->name, how, label, (int)status, completed, (int)expected, expectedCompleted, report);
        else if (strcmp(report, expectedReport) != 0)
            Fault(faults, "%s%s, %s: reported \"%s\", the single call \"%s\"", kernel->name, how, label,
                  report, expectedReport);
        for (size_t at = 0; at < ARENA_BYTES; ++at)
            if (base[at] != arenas[SINGLE_CALLS].bytes[at])
            {
                Fault(faults, "%s%s, %s: byte %zu is %02X, the single calls left %02X", kernel->name, how,
                      label, at, base[at], arenas[SINGLE_CALLS].bytes[at]);
                break;
            }
    }
}

/* Runs every kernel through every layout and seed; it returns the number of faults, the first of
   them described in why. */
int CheckBatchesMatchSingleCalls(const KinemaModule* module, char* why, size_t capacity)
{
    Faults faults = {0, why, capacity};
    struct
    {
        Layout layout;
        size_t count;
        int seeds;
    } const cases[] = {{SEPARATE, 1, 48},     {SEPARATE, 5, 6},   {PADDED, 4, 3},
                       {INTERLEAVED, 5, 6},   {REVERSED, 5, 6},   {BROADCAST_INPUTS, 4, 3},
                       {ALL_BROADCAST, 3, 3}, {OVERLAPPING, 6, 6}};
    for (int k = 0; k < KERNELS; ++k)
        for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c)
            for (int seed = 0; seed < cases[c].seeds; ++seed)
            {
                const Placement p = Place(&kernels[k], cases[c].layout, cases[c].count);
                /* A layout that does not fit is a fault of its own, and the case is skipped rather
                   than run past the arena. */
                if (p.used + 4 > ARENA_BYTES)
                {
                    Fault(&faults, "%s: the %s layout needs %zu bytes", kernels[k].name,
                          layoutNames[cases[c].layout], p.used);
                    continue;
                }
                /* Mixes kernel, seed and case; for example, k = 2, seed 3, c = 4 gives 2003 * 7919
                   + 4 = 15861761. */
                Fill(&kernels[k], &p, cases[c].count, (uint64_t)(k * 1000 + seed) * 7919u + c);
                char label[96];
                snprintf(label, sizeof label, "%zu elements %s, seed %d", cases[c].count,
                         layoutNames[cases[c].layout], seed);
                RunAndCompare(module, &kernels[k], &p, cases[c].count, label, &faults);
            }
    return faults.count;
}

/* ---- Refusals ------------------------------------------------------------------------------------ */

/* status and *completed as a refusal leaves them, the last error naming what, and memory as it was. */
static void ExpectRefused(KinemaStatus status, const size_t* completed, const char* what, const char* label,
                          Faults* faults)
{
    /* A refusal must return KINEMA_INVALID_ARGUMENT with completed set to 0, and its message must
       contain what under the type kinema.InvalidArgument. */
    if (status != KINEMA_INVALID_ARGUMENT || *completed != 0)
        Fault(faults, "%s: status %d after %zu elements, not a refusal", label, (int)status, *completed);
    else if (strstr(KinemaLastErrorMessage(), what) == NULL ||
             strcmp(KinemaLastErrorType(), "kinema.InvalidArgument") != 0)
        Fault(faults, "%s: refused with %s: \"%s\", which does not name \"%s\"", label, KinemaLastErrorType(),
              KinemaLastErrorMessage(), what);
    /* The refused calls were handed pointers into PREPARED, so PREPARED must still match the
       snapshot taken before them. */
    if (memcmp(arenas[PREPARED].bytes, arenas[UNTOUCHED].bytes, ARENA_BYTES) != 0)
        Fault(faults, "%s: refused, yet memory changed", label);
}

/* Both batched calls of kernel with its arrays as arguments, strides; each must refuse naming what. */
static void ExpectBothRefuse(const KinemaModule* module, const BatchKernel* kernel, size_t count,
                             void* const* arguments, const ptrdiff_t* strides, const char* what,
                             const char* label, Faults* faults)
{
    /* Both calls share one snapshot, so a refusal that writes memory is caught whichever call
       wrote it. */
    memcpy(arenas[UNTOUCHED].bytes, arenas[PREPARED].bytes, ARENA_BYTES);
    char labelled[160];
    /* 99 is not a valid outcome, so a refusal must actively set completed to 0. */
    size_t completed = 99;
    snprintf(labelled, sizeof labelled, "%sBatch, %s", kernel->name, label);
    ExpectRefused(kernel->typed(module, count, arguments, strides, &completed), &completed, what, labelled,
                  faults);
    completed = 99;
    snprintf(labelled, sizeof labelled, "KinemaCallBatch of %s, %s", kernel->name, label);
    ExpectRefused(
        KinemaCallBatch(module, KinemaKernelIndex(kernel->name), count, arguments, strides, &completed),
        &completed, what, labelled, faults);
}

/* Checks the argument rules for each kernel in turn, then the generic call's rows and the name
   lookup; it returns the fault count, the first fault described in why. */
int CheckBatchRefusals(const KinemaModule* module, char* why, size_t capacity)
{
    Faults faults = {0, why, capacity};
    enum
    {
        COUNT = 3
    };
    for (int k = 0; k < KERNELS; ++k)
    {
        const BatchKernel* kernel = &kernels[k];
        const Placement p = Place(kernel, SEPARATE, COUNT);
        Fill(kernel, &p, COUNT, (uint64_t)k);
        void* arguments[MAX_ARRAYS];
        ptrdiff_t strides[MAX_ARRAYS];
        char what[96], label[96];

        /* A null module is refused even with count 0, unlike the null arrays below, which count 0
           accepts. */
        snprintf(what, sizeof what, "%s: the module is null", kernel->name);
        Arguments(arenas[PREPARED].bytes, kernel, &p, 0, arguments);
        ExpectBothRefuse(NULL, kernel, COUNT, arguments, p.stride, what, "a null module", &faults);
        ExpectBothRefuse(NULL, kernel, 0, arguments, p.stride, what, "a null module and count 0", &faults);

        for (int a = 0; a < kernel->arrays; ++a)
        {
            Arguments(arenas[PREPARED].bytes, kernel, &p, 0, arguments);
            /* Strides and arguments are restored for each array, so only array a is broken in each
               check. */
            memcpy(strides, p.stride, sizeof strides);
            /* The message numbers arguments from 1, so the first array is argument 1. */
            snprintf(what, sizeof what, "%s: the batch's argument %d is a null pointer", kernel->name, a + 1);
            snprintf(label, sizeof label, "a null %s", kernel->shapes[a].name);
            arguments[a] = NULL;
            ExpectBothRefuse(module, kernel, COUNT, arguments, strides, what, label, &faults);
            /* Truth arrays have 1-byte alignment, so no offset can misalign them. */
            if (Alignment(&kernel->shapes[a]) == 1) continue;
            snprintf(what, sizeof what,
                     "%s: the batch's argument %d or its stride is not a multiple of its element's alignment",
                     kernel->name, a + 1);
            snprintf(label, sizeof label, "%s 2 bytes off", kernel->shapes[a].name);
            /* First the pointer is moved 2 bytes off, then it is put back and the stride is moved
               instead; strides[a] is copied again for the next array. */
            arguments[a] = (unsigned char*)ElementAt(arenas[PREPARED].bytes, &p, a, 0) + 2;
            ExpectBothRefuse(module, kernel, COUNT, arguments, strides, what, label, &faults);
            snprintf(label, sizeof label, "a stride of %s 2 bytes off", kernel->shapes[a].name);
            arguments[a] = ElementAt(arenas[PREPARED].bytes, &p, a, 0);
            strides[a] += 2;
            ExpectBothRefuse(module, kernel, COUNT, arguments, strides, what, label, &faults);
        }

        /* Count 0 runs nothing, so needs no arrays at all. */
        for (int a = 0; a < kernel->arrays; ++a)
            arguments[a] = NULL;
        /* With count 0, the typed call must accept null arrays and set completed to 0, and the
           generic call must accept null arguments and strides as well. */
        size_t completed = 99;
        if (kernel->typed(module, 0, arguments, p.stride, &completed) != KINEMA_OK || completed != 0)
            Fault(&faults, "%sBatch: count 0 with null arrays is not KINEMA_OK with 0 completed",
                  kernel->name);
        completed = 99;
        if (KinemaCallBatch(module, KinemaKernelIndex(kernel->name), 0, NULL, NULL, &completed) !=
                KINEMA_OK ||
            completed != 0)
            Fault(&faults, "KinemaCallBatch of %s: count 0 without arguments is not KINEMA_OK", kernel->name);

        /* completed may be NULL. */
        Arguments(arenas[PREPARED].bytes, kernel, &p, 0, arguments);
        /* A NULL completed pointer must still let the whole batch run. */
        if (kernel->typed(module, COUNT, arguments, p.stride, NULL) != KINEMA_OK)
            Fault(&faults, "%sBatch: fails without completed: %s", kernel->name, KinemaLastErrorMessage());

        /* The generic call's own arrays. */
        const int row = KinemaKernelIndex(kernel->name);
        /* With a valid row and count 3, the generic call must refuse a missing arguments array or
           strides array of its own, naming which one is missing. */
        memcpy(arenas[UNTOUCHED].bytes, arenas[PREPARED].bytes, ARENA_BYTES);
        snprintf(what, sizeof what, "%s: the batch's arguments are a null pointer", kernel->name);
        completed = 99;
        ExpectRefused(KinemaCallBatch(module, row, COUNT, NULL, p.stride, &completed), &completed, what,
                      "KinemaCallBatch without arguments", &faults);
        snprintf(what, sizeof what, "%s: the batch's strides are a null pointer", kernel->name);
        completed = 99;
        ExpectRefused(KinemaCallBatch(module, row, COUNT, arguments, NULL, &completed), &completed, what,
                      "KinemaCallBatch without strides", &faults);
    }

    /* Rows the generic call does not have, and the kernels without a batched call. */
    memcpy(arenas[UNTOUCHED].bytes, arenas[PREPARED].bytes, ARENA_BYTES);
    /* Zeroed arguments and strides: these calls are expected to be refused for the row alone. */
    void* arguments[MAX_ARRAYS] = {0};
    const ptrdiff_t strides[MAX_ARRAYS] = {0};
    size_t completed = 99;
    ExpectRefused(KinemaCallBatch(module, -1, 1, arguments, strides, &completed), &completed,
                  "KinemaCallBatch: kernel -1 is no export's row", "row -1", &faults);
    completed = 99;
    /* KINEMA_KERNEL_COUNT is one past the last row. */
    ExpectRefused(KinemaCallBatch(module, KINEMA_KERNEL_COUNT, 1, arguments, strides, &completed), &completed,
                  "is no export's row", "the row after the last", &faults);
/* For each export missing from kernels, the generic call must refuse with a message naming that
   export. */
#define EXPECT_BATCHED_OR_REFUSED(Name, hash)                                                                \
    if (KernelNamed(#Name) == NULL)                                                                          \
    {                                                                                                        \
        completed = 99;                                                                                      \
        ExpectRefused(KinemaCallBatch(module, KinemaKernelIndex(#Name), 1, arguments, strides, &completed),  \
                      &completed, "KinemaCallBatch: " #Name " has no batched call", #Name, &faults);         \
    }
    /* Expands once per export, in export order. */
    KINEMA_KERNEL_EXPORTS(EXPECT_BATCHED_OR_REFUSED)
#undef EXPECT_BATCHED_OR_REFUSED
    if (KernelNamed("SampleTrimmedSegment") != NULL || KernelNamed("AnimateFloatJob") != NULL ||
        KernelNamed("ConstrainToFrameAxes") == NULL)
        Fault(&faults,
              "a kernel of engine arrays or a job has a batched call, or one of values and a Pose has none");

    /* KinemaKernelIndex: every export by name and by hash, at its row. */
    int row = 0;
/* Exports are listed in row order, so row counts up from 0, and both the name and the hash must
   map to it. */
#define EXPECT_ROW(Name, hash)                                                                               \
    if (KinemaKernelIndex(#Name) != row || KinemaKernelIndex(#hash) != row)                                  \
        Fault(&faults, "KinemaKernelIndex(%s or %s) is %d and %d, not %d", #Name, #hash,                     \
              KinemaKernelIndex(#Name), KinemaKernelIndex(#hash), row);                                      \
    ++row;
    KINEMA_KERNEL_EXPORTS(EXPECT_ROW)
#undef EXPECT_ROW
    const char* const unknown[] = {"NoSuchKernel", "", "distancesquared3", "DistanceSquared3 ", NULL};
    for (size_t u = 0; u < sizeof unknown / sizeof unknown[0]; ++u)
        if (KinemaKernelIndex(unknown[u]) != -1)
            Fault(&faults, "KinemaKernelIndex(\"%s\") is %d, not -1", unknown[u] ? unknown[u] : "NULL",
                  KinemaKernelIndex(unknown[u]));
    return faults.count;
}

/* ---- A failure in the middle of a batch -------------------------------------------------------------- */

static int ArrayNamed(const BatchKernel* kernel, const char* name)
{
    for (int a = 0; a < kernel->arrays; ++a)
        if (strcmp(kernel->shapes[a].name, name) == 0) return a;
    return -1;
}

/* Writes n floats into the given element of the named array in PREPARED, through the layout's
   offset and stride. */
static void SetFloats(const BatchKernel* kernel, const Placement* p, const char* name, size_t element,
                      const float* values, size_t n)
{
    memcpy(ElementAt(arenas[PREPARED].bytes, p, ArrayNamed(kernel, name), element), values,
           n * sizeof(float));
}

/* Drives SteerBallisticVelocity with one element made to fail, in three layouts, and checks where
   the batch stops and what it wrote. */
int CheckBatchStopsAtAFailure(const KinemaModule* module, char* why, size_t capacity)
{
    Faults faults = {0, why, capacity};
    const BatchKernel* kernel = KernelNamed("SteerBallisticVelocity");
    if (kernel == NULL)
    {
        Fault(&faults, "SteerBallisticVelocity has no batched call");
        return faults.count;
    }
    enum
    {
        /* NONE = COUNT stands for no failing element, so completed is then expected to equal
           COUNT. */
        COUNT = 6,
        NONE = COUNT
    };
    const Layout layouts[] = {SEPARATE, REVERSED, INTERLEAVED};
    /* The refused element is the first, a middle one, the last, or none at all. */
    const size_t failing[] = {0, 2, COUNT - 1, NONE};
    for (size_t l = 0; l < sizeof layouts / sizeof layouts[0]; ++l)
        for (size_t f = 0; f < sizeof failing / sizeof failing[0]; ++f)
        {
            const Placement p = Place(kernel, layouts[l], COUNT);
            Fill(kernel, &p, COUNT, 77u + f);
            /* Launches the kernel steers through the slerp: velocity within maxAngle of the target,
               gravity above epsilon, speed above minSpeed, the target away in the horizontal. */
            for (size_t i = 0; i < COUNT; ++i)
            {
                const float origin[3] = {0, 0, 0}, target[3] = {10.0f + (float)i, 2, 5},
                            velocity[3] = {3, 4, 2};
                const float gravity = 9.81f, maxAngle = 180, minSpeed = 0.1f, limit = 2, epsilon = 0.001f;
                /* Only the failing element gets REFUSED_SLERP_T; the others get t = 0, 0.25, 0.5
                   and so on, and the failing call must report REFUSED_SLERP_TYPE and
                   REFUSED_SLERP_MESSAGE. */
                const float t = i == failing[f] ? REFUSED_SLERP_T : 0.25f * (float)i;
                SetFloats(kernel, &p, "origin", i, origin, 3);
                SetFloats(kernel, &p, "target", i, target, 3);
                SetFloats(kernel, &p, "velocity", i, velocity, 3);
                SetFloats(kernel, &p, "gravity", i, &gravity, 1);
                SetFloats(kernel, &p, "maxAngle", i, &maxAngle, 1);
                SetFloats(kernel, &p, "minSpeed", i, &minSpeed, 1);
                SetFloats(kernel, &p, "speedLimitFactor", i, &limit, 1);
                SetFloats(kernel, &p, "t", i, &t, 1);
                SetFloats(kernel, &p, "epsilon", i, &epsilon, 1);
            }
            char label[96];
            snprintf(label, sizeof label, "%s, element %zu refused", layoutNames[layouts[l]], failing[f]);
            RunAndCompare(module, kernel, &p, COUNT, label, &faults);

            /* Beyond agreeing with the single calls: the typed batch's own outcome, stated. */
            memcpy(arenas[TYPED_BATCH].bytes, arenas[PREPARED].bytes, ARENA_BYTES);
            void* arguments[MAX_ARRAYS];
            Arguments(arenas[TYPED_BATCH].bytes, kernel, &p, 0, arguments);
            size_t completed = 99;
            const KinemaStatus status = kernel->typed(module, COUNT, arguments, p.stride, &completed);
            /* For example, a failure at element 2 expects KINEMA_ABORTED with 2 completed. */
            const KinemaStatus expected = failing[f] == NONE ? KINEMA_OK : KINEMA_ABORTED;
            if (status != expected || completed != failing[f])
                Fault(&faults, "%s: status %d after %zu elements", label, (int)status, completed);
            else if (status == KINEMA_ABORTED &&
                     (strcmp(KinemaLastErrorType(), REFUSED_SLERP_TYPE) != 0 ||
                      strcmp(KinemaLastErrorMessage(), REFUSED_SLERP_MESSAGE) != 0))
                Fault(&faults, "%s: reported %s: %s", label, KinemaLastErrorType(), KinemaLastErrorMessage());
            const int out = ArrayNamed(kernel, "out");
            for (size_t i = 0; i < COUNT; ++i)
            {
                /* Element i's out must differ from the prepared bytes exactly when i is below the
                   failing index, so with failing 2, elements 0 and 1 are written and elements 2 to
                   5 are not. */
                const int written =
                    memcmp(ElementAt(arenas[TYPED_BATCH].bytes, &p, out, i),
                           ElementAt(arenas[PREPARED].bytes, &p, out, i), sizeof(KinemaFloat3)) != 0;
                if (written != (i < failing[f]))
                    Fault(&faults, "%s: element %zu's out %s", label, i, written ? "written" : "not written");
            }
        }
    return faults.count;
}
