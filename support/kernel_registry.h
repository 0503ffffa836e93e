// The module's kernel exports as typed tags, for the code above the module that calls them: the
// tests, benchmarks, fuzz targets, command-line tool (its digest corpus) and demonstration. Internal to
// the tree (not installed): it names the kernels' C++ bodies, whose types are the exports' own.
//
//   const auto distance = kinema::exports::Kernel<kinema::exports::DistanceSquared3>(module);
//   float d = distance(&a, &b); // float (*)(const kinema::Float3*, const kinema::Float3*)
//
// A tag that names no export, or a call that does not fit the body's signature, fails to
// compile; so does a caller that stores the pointer in a type the body no longer has.
//
// Everything here derives from module/export_table.h: the rows give the hashes, the kernel names
// and the body types. C++ cannot make two enumerators of one name, so the tags take their
// spelling from KINEMA_KERNEL_EXPORTS of the generated kinema/kernels.h (the second export of a
// name gets _2); the static_asserts below hold that list to the table, row for row.
#pragma once

#include "kinema/host.hpp"
#include "kinema/kernels.h"
#include "module/kernel_bodies.h"

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace kinema::exports
{

// One tag per export, in the order of the table's rows (the order the module starts them and
// the host library's KernelList).
enum class Export : std::size_t
{
#define KINEMA_EXPORT_TAG(name, hash) name,
    KINEMA_KERNEL_EXPORTS(KINEMA_EXPORT_TAG)
#undef KINEMA_EXPORT_TAG
};
using enum Export; // exports::DistanceSquared3

// One row of the table, as the tools print and look up exports.
struct Row
{
    const char* hash;   // the export's name: 32 hex digits
    const char* name;   // the tag's name: the kernel's, with _2 for the second export of a name
    const char* kernel; // the kernel's name as the table spells it, shared by both exports of a name
};

namespace detail
{

inline constexpr Row Rows[] = {
#define KERNEL(hash, name, body, needs) {#hash, "", #name},
#include "module/export_table.h"
};

} // namespace detail

inline constexpr std::size_t Count = std::size(detail::Rows);

namespace detail
{

struct Spelling
{
    const char* name;
    const char* hash;
};

inline constexpr Spelling TagSpellings[] = {
#define KINEMA_EXPORT_SPELLING(name, hash) {#name, #hash},
    KINEMA_KERNEL_EXPORTS(KINEMA_EXPORT_SPELLING)
#undef KINEMA_EXPORT_SPELLING
};

template <typename... Types> struct TypeList
{
};
template <std::size_t Index, typename List> struct At;
template <std::size_t Index, typename First, typename... Rest>
struct At<Index, TypeList<First, Rest...>> : At<Index - 1, TypeList<Rest...>>
{
};
template <typename First, typename... Rest> struct At<0, TypeList<First, Rest...>>
{
    using type = First;
};

struct EndOfTable;

// The body each row names, as a pointer to it: the export's own type.
using Bodies = TypeList<
#define KERNEL(hash, name, body, needs) decltype(&kinema::body),
#include "module/export_table.h"
    EndOfTable>;

// The tag spelling of a row: the kernel's name, with _2 when an earlier row has the same name.
constexpr bool SpelledAsTheTableSays(std::size_t row)
{
    const std::string_view kernel = Rows[row].kernel;
    const std::string_view tag = TagSpellings[row].name;
    bool earlier = false;
    for (std::size_t i = 0; i < row; ++i)
        earlier = earlier || kernel == Rows[i].kernel;
    return tag == (earlier ? std::string_view() : kernel) ||
           (earlier && tag.size() == kernel.size() + 2 && tag.substr(0, kernel.size()) == kernel &&
            tag.substr(kernel.size()) == "_2");
}

constexpr bool TagsFollowTheTable()
{
    if (std::size(TagSpellings) != Count) return false;
    for (std::size_t row = 0; row < Count; ++row)
        if (std::string_view(TagSpellings[row].hash) != Rows[row].hash || !SpelledAsTheTableSays(row))
            return false;
    return true;
}

constexpr std::array<Row, Count> NamedRows()
{
    std::array<Row, Count> rows{};
    for (std::size_t row = 0; row < Count; ++row)
        rows[row] = {Rows[row].hash, TagSpellings[row].name, Rows[row].kernel};
    return rows;
}

} // namespace detail

static_assert(Count == KINEMA_KERNEL_COUNT,
              "KINEMA_KERNEL_COUNT does not count module/export_table.h's rows: regenerate the public headers");
static_assert(detail::TagsFollowTheTable(),
              "KINEMA_KERNEL_EXPORTS does not follow module/export_table.h: regenerate the public headers");

// Every row with its tag's name, in table order: for tables that go through all exports.
inline constexpr std::array<Row, Count> Table = detail::NamedRows();

constexpr std::size_t RowOf(Export tag)
{
    return static_cast<std::size_t>(tag);
}

// What a tag stands for.
template <Export Tag> struct Traits
{
    static constexpr std::size_t row = RowOf(Tag);
    static constexpr const char* hash = Table[row].hash;
    static constexpr const char* name = Table[row].name;
    static constexpr const char* kernel = Table[row].kernel;
    using Body = typename detail::At<row, detail::Bodies>::type;
};

template <Export Tag> using Body = typename Traits<Tag>::Body;

// The same export typed with the public header's C records (KinemaFloat3, the job records), for
// callers that fill those records as a program outside the tree would. The records have the
// bodies' layouts (tests/public_interface_test.cpp holds each CBody to its Body).
template <Export Tag> struct CSpelling;
#define KINEMA_EXPORT_C_SPELLING(name, hash)                                                                 \
    template <> struct CSpelling<Export::name>                                                               \
    {                                                                                                        \
        using type = Kinema##name##Fn;                                                                       \
    };
KINEMA_KERNEL_EXPORTS(KINEMA_EXPORT_C_SPELLING)
#undef KINEMA_EXPORT_C_SPELLING

template <Export Tag> using CBody = typename CSpelling<Tag>::type;

// The first export of the kernel Tag's export belongs to: itself, or for ..._2 the tag before it.
template <Export Tag> constexpr Export FirstOfItsKernel()
{
    for (std::size_t row = 0; row < Count; ++row)
        if (std::string_view(Table[row].kernel) == Traits<Tag>::kernel) return static_cast<Export>(row);
    return Tag;
}

// ---- The exports of a loaded module ------------------------------------------------------------

// An export's address, found by other means (an address from a list of all exports), typed.
template <Export Tag> Body<Tag> KernelAt(void* address)
{
    return reinterpret_cast<Body<Tag>>(address);
}

// The export from a module file loaded without the host library's start-up; throws
// std::runtime_error when the file does not export it.
template <Export Tag> Body<Tag> Kernel(const host::ModuleFile& file)
{
    return file.Get<Body<Tag>>(Traits<Tag>::hash);
}

// The export from a started module (Module's addresses follow KernelList, which follows the
// tags).
template <Export Tag> Body<Tag> Kernel(const host::Module& module)
{
    return KernelAt<Tag>(module.KernelAddresses()[Traits<Tag>::row]);
}

// The export typed with the C records.
template <Export Tag> CBody<Tag> CKernel(const host::ModuleFile& file)
{
    return file.Get<CBody<Tag>>(Traits<Tag>::hash);
}
template <Export Tag> CBody<Tag> CKernel(const host::Module& module)
{
    return reinterpret_cast<CBody<Tag>>(module.KernelAddresses()[Traits<Tag>::row]);
}

// A whole-range view over elements, as the kernels' bodies take it: the host library's ViewOf
// in the bodies' own record type, whose layout the public record has.
template <typename Element> ArrayView ViewOf(std::vector<Element>& elements)
{
    static_assert(sizeof(ArrayView) == sizeof(KinemaArrayView));
    return std::bit_cast<ArrayView>(host::ViewOf(elements));
}

// Calls visit.template operator()<Tag>() for every tag, in table order: for tables over all
// exports that need each export's type.
template <typename Visit> void ForEachExport(Visit&& visit)
{
    [&]<std::size_t... Indices>(std::index_sequence<Indices...>)
    {
        (visit.template operator()<static_cast<Export>(Indices)>(), ...);
    }
    (std::make_index_sequence<Count>());
}

} // namespace kinema::exports
