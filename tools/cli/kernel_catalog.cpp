/*
 * Builds the command line's catalogue of kernel exports from the export table, with no kernel
 * listed by hand. For each table row, MakeEntry pairs the declared purpose and parameter names
 * with what Kernel<F> deduces from the body's C++ signature. It stores a typed call thunk,
 * CallExport, so callers can dispatch at run time. A call parses each argument into a Storage slot
 * and runs the kernel under a handler that counts engine safety checks. It then reports the
 * result, every codec's output read back from storage, and the check counts. KernelCatalog builds
 * the list once; FindKernels and SignatureText read it.
 */
#include "tools/cli/kernel_catalog.h"

#include "support/kernel_registry.h"
#include "tools/cli/kernel_arguments.h"
#include "tools/cli/kernel_declarations.inc"
#include "tools/cli/value_text.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cli
{

namespace
{

using namespace arguments;

// ---- Kernels ----------------------------------------------------------------------------------

// The engine safety checks one call was sent to, counted while this lives: an array whose
// version word differs from its handle's makes the kernel ask the engine, which lets it through.
struct SafetyChecksCounted
{
    int reads = 0;
    int writes = 0;

    // The handler captures this, so the object must stay put for as long as it is installed; that
    // is why copying is deleted below and why it is built as a local in Call.
    SafetyChecksCounted()
    {
        kinema::host::SetSafetyCheckHandler(
            [this](kinema::host::Access access, const KinemaSafetyHandle&)
            {
                // Any access other than Read counts as a write; returning true lets the checked
                // access go on.
                ++(access == kinema::host::Access::Read ? reads : writes);
                return true;
            });
    }
    // Clears the handler so a later call never reaches a destroyed counter.
    ~SafetyChecksCounted() { kinema::host::SetSafetyCheckHandler(nullptr); }
    SafetyChecksCounted(const SafetyChecksCounted&) = delete;
    SafetyChecksCounted& operator=(const SafetyChecksCounted&) = delete;
};

std::string ResultText(float value)
{
    return FloatsText(&value, 1);
}
std::string ResultText(std::int32_t value)
{
    return std::to_string(value);
}
// Adds the meaning to the number: 1 prints as "1 (true)", 0 as "0 (false)", and 2 as "2 (neither 1
// nor 0)".
std::string ResultText(kinema::TruthResult value)
{
    return std::to_string(value) + (value == 1 ? " (true)" : value == 0 ? " (false)" : " (neither 1 nor 0)");
}

// Names the result column of a signature; void gives an empty string, which SignatureText reads as
// no "->" part. The static_assert depends on R, so it stops only the instantiation for an
// unprintable type.
template <typename R> constexpr const char* ResultType()
{
    if constexpr (std::is_void_v<R>)
        return "";
    else if constexpr (std::is_same_v<R, float>)
        return "float";
    else if constexpr (std::is_same_v<R, std::int32_t>)
        return "int32";
    else
    {
        static_assert(std::is_same_v<R, kinema::TruthResult>, "a result type the tool cannot print");
        return "truth";
    }
}

// Only a function pointer with at least one parameter matches the specialisation, so a body with
// no parameters fails to compile here.
template <typename F> struct Kernel;
template <typename R, typename First, typename... Rest> struct Kernel<R (*)(First, Rest...)>
{
    static constexpr std::size_t Arity = 1 + sizeof...(Rest);
    // A kernel counts as a job when its first parameter is a job record; that switches parsing,
    // reporting and the signature text to the field=value form.
    static constexpr bool Job = IsJobRecord<First>;
    using Function = R (*)(First, Rest...);
    using Result = R;

    template <typename P> static std::string TypeOf()
    {
        // In a job kernel only the first parameter has a real type name; every later one is
        // labelled as a job system argument.
        if constexpr (IsJobRecord<P>)
            return std::string(ValueType<typename JobRecordOf<P>::Value>()) + " job record";
        else if constexpr (Job)
            return "job system argument";
        else
            return Codec<P>::Type;
    }

    // Walks the parameters in order, with index tracking the position into names. written is true
    // only for a non-const, non-void pointer: Float3* is written, const Float3* and void* are not.
    // fromCommandLine is false for every parameter after the first of a job kernel.
    static std::vector<ParameterInfo> Parameters(const char* const* names)
    {
        std::vector<ParameterInfo> parameters;
        std::size_t index = 0;
        auto add = [&]<typename P>()
        {
            constexpr bool written = std::is_pointer_v<P> && !std::is_const_v<std::remove_pointer_t<P>> &&
                                     !std::is_void_v<std::remove_pointer_t<P>>;
            parameters.push_back({names[index], TypeOf<P>(), written, !(Job && index > 0)});
            ++index;
        };
        // First is added on its own so it always takes index 0, ahead of the fold over Rest.
        add.template operator()<First>();
        (add.template operator()<Rest>(), ...);
        return parameters;
    }

    // storage holds what each codec parsed and outlives the call, so ReportAll can read back what
    // the kernel wrote into it. Parsing happens before the safety-check counter is installed, so
    // only checks made during the call are counted.
    static CallReport Call(Function function, const std::vector<std::string>& arguments,
                           const KernelEntry& entry)
    {
        std::array<Storage, Arity> storage;
        std::tuple<First, Rest...> values =
            Make(arguments, entry, storage, std::index_sequence_for<Rest...>{});

        CallReport report;
        std::optional<std::string> result;
        const SafetyChecksCounted checks;
        try
        {
            if constexpr (std::is_void_v<R>)
                std::apply(function, values);
            else
                result = ResultText(std::apply(function, values));
        }
        catch (const kinema::host::KernelAbort& abort)
        {
            report.abort = abort;
        }
        if (result) report.lines.push_back("result = " + *result);
        ReportAll(entry, storage, report.lines, std::index_sequence_for<Rest...>{});
        // The engine line appears only when the kernel asked for at least one check.
        if (checks.reads + checks.writes > 0)
            report.lines.push_back("engine: " + std::to_string(checks.reads) + " read checks, " +
                                   std::to_string(checks.writes) + " write checks");
        return report;
    }

  private:
    template <std::size_t... I>
    static std::tuple<First, Rest...> Make(const std::vector<std::string>& arguments,
                                           const KernelEntry& entry, std::array<Storage, Arity>& storage,
                                           std::index_sequence<I...>)
    {
        // A job parses all arguments into its one record; Rest{} gives the job system's parameters
        // their zero values.
        if constexpr (Job)
        {
            // The job system's pointers and integer reach the job as zeros; it never reads them.
            return {JobCodec<First>::Make(arguments, storage[0]), Rest{}...};
        }
        else
        {
            // The count check must come before indexing arguments: two arguments for a
            // three-parameter kernel throw UsageError with the signature rather than read past the
            // vector.
            if (arguments.size() != Arity)
                throw UsageError(std::string(entry.name) + " takes " + std::to_string(Arity) +
                                 " arguments, " + std::to_string(arguments.size()) +
                                 " given: " + SignatureText(entry));
            // Braced initialisation evaluates left to right: arguments are parsed in order.
            return {Codec<First>::Make(arguments[0], storage[0]),
                    Codec<Rest>::Make(arguments[I + 1], storage[I + 1])...};
        }
    }

    template <std::size_t... I>
    static void ReportAll(const KernelEntry& entry, const std::array<Storage, Arity>& storage,
                          std::vector<std::string>& lines, std::index_sequence<I...>)
    {
        // A job reports only its record's output, under an empty name; other kernels report every
        // parameter under its declared name, in order, and a codec may add no lines.
        if constexpr (Job)
        {
            JobCodec<First>::Report(storage[0], "", lines);
        }
        else
        {
            Codec<First>::Report(storage[0], entry.parameters[0].name, lines);
            (Codec<Rest>::Report(storage[I + 1], entry.parameters[I + 1].name, lines), ...);
        }
    }
};

// The family headers' purpose and parameter names of each row's body, in table order.
struct Declared
{
    const char* purpose;
    const char* const* parameterNames;
    std::size_t parameterCount;
};
// One row per export table row, in the same order, so Traits::row indexes it directly; the
// static_assert below catches a table and list of different lengths.
constexpr Declared DeclaredByRow[] = {
#define KERNEL(hash, name, body, needs)                                                                      \
    {declared::body##Purpose, declared::body##Parameters, std::size(declared::body##Parameters)},
#include "module/export_table.h"
};
static_assert(std::size(DeclaredByRow) == kinema::exports::Count);

// Turns the untyped address into the body's function pointer for this tag; a pointer to this
// instantiation is what KernelEntry::call stores.
template <kinema::exports::Export Tag>
CallReport CallExport(void* address, const std::vector<std::string>& arguments, const KernelEntry& entry)
{
    return Kernel<kinema::exports::Body<Tag>>::Call(kinema::exports::KernelAt<Tag>(address), arguments,
                                                    entry);
}

template <kinema::exports::Export Tag> KernelEntry MakeEntry()
{
    using Traits = kinema::exports::Traits<Tag>;
    using Signature = Kernel<typename Traits::Body>;
    // Declared as constexpr so the count comparison below fails the build instead of reading past
    // parameterNames at run time.
    constexpr Declared declared = DeclaredByRow[Traits::row];
    // The family headers name one parameter per parameter of the C++ signature.
    static_assert(declared.parameterCount == Signature::Arity,
                  "the parameter names of a kernel body do not match its signature");
    return {Tag,
            Traits::hash,
            Traits::kernel,
            declared.purpose,
            Signature::Parameters(declared.parameterNames),
            ResultType<typename Signature::Result>(),
            Signature::Job,
            &CallExport<Tag>};
}

} // namespace

const std::vector<KernelEntry>& KernelCatalog()
{
    // Built on first use only; initialisation of the function-local static happens once, even
    // across threads, and keeps the order of ForEachExport.
    static const std::vector<KernelEntry> catalog = []
    {
        std::vector<KernelEntry> entries;
        kinema::exports::ForEachExport([&]<kinema::exports::Export Tag>()
                                       { entries.push_back(MakeEntry<Tag>()); });
        return entries;
    }();
    return catalog;
}

// Linear scan that matches either the name or the hash; the result is empty when nothing matches
// and can hold more than one entry for a shared name.
std::vector<const KernelEntry*> FindKernels(const std::string& nameOrHash)
{
    std::vector<const KernelEntry*> found;
    for (const KernelEntry& entry : KernelCatalog())
        if (nameOrHash == entry.name || nameOrHash == entry.hash) found.push_back(&entry);
    return found;
}

std::string SignatureText(const KernelEntry& entry)
{
    // A job prints as "Name(field=value...): a Float3 job record", because its arguments are
    // fields, not positions.
    if (entry.job) return std::string(entry.name) + "(field=value...): a " + entry.parameters[0].type;
    std::string text = std::string(entry.name) + "(";
    bool first = true;
    for (const ParameterInfo& parameter : entry.parameters)
    {
        // Skips the job system's parameters; a written one prints with a star, as in "Float3*
        // out".
        if (!parameter.fromCommandLine) continue;
        text += (first ? "" : ", ") + parameter.type + (parameter.written ? "* " : " ") + parameter.name;
        first = false;
    }
    // An empty result means a void body, so the "-> type" part is left off.
    return text + ")" + (entry.result.empty() ? "" : " -> " + entry.result);
}

std::string JobFieldsHelp()
{
    // Fixed text; the field names and defaults in it have to be kept in step with the job codecs
    // by hand.
    return "  base=V from=V to=V previous=V   values of the job's type (float, Float2 x,y, Float3 x,y,z,\n"
           "                                 Float4 x,y,z,w); base is read by the weighted job only\n"
           "  progress=N                     0 to 255 (t = N / 255)\n"
           "  curve=ARRAY pre=N post=N       the baked curve's float samples (0,0.5,1 or an array as\n"
           "                                 above) and wrap modes (2 loop, 4 ping-pong, others hold);\n"
           "                                 default curve=0,1\n"
           "  smoothing=F                    default 1\n"
           "  output=ARRAY                   the output array of the job's type; default zeros:1\n"
           "  blend=N weight=F               AnimateFloat4WeightedJob only (1 additive, 2 blend)\n"
           "Fields left out are zero, except for these defaults. The job prints its output array.\n";
}

} // namespace cli
