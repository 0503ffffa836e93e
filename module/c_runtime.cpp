// The few C runtime routines the compiler may emit calls to on its own (block copies and
// clears of records and message buffers). The Windows module links no runtime library and
// imports nothing, so it carries these itself. They are written with string instructions:
// a plain byte loop could be recognised by the compiler and turned back into a call to
// the very function being defined.

#include <cstddef>

extern "C"
{

    void* memcpy(void* destination, const void* source, std::size_t count)
    {
        void* d = destination;
        asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
        return destination;
    }

    void* memmove(void* destination, const void* source, std::size_t count)
    {
        auto* d = static_cast<unsigned char*>(destination);
        const auto* s = static_cast<const unsigned char*>(source);
        if (d <= s || d >= s + count) return memcpy(destination, source, count);
        // Overlapping with the destination above the source: copy backwards.
        d += count - 1;
        s += count - 1;
        asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
        return destination;
    }

    void* memset(void* destination, int value, std::size_t count)
    {
        void* d = destination;
        asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
        return destination;
    }

    int memcmp(const void* a, const void* b, std::size_t count)
    {
        const auto* p = static_cast<const unsigned char*>(a);
        const auto* q = static_cast<const unsigned char*>(b);
        for (std::size_t i = 0; i < count; ++i)
            if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
        return 0;
    }

} // extern "C"
