#include "tools/cli/kernel_catalog.h"

#include "module/kernel_bodies.h"
#include "tools/cli/kernel_declarations.inc"
#include "tools/cli/value_text.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cli
{

namespace
{

using burst::AnimateFloat4WeightedJobRecord;
using burst::AnimateJobRecord;
using burst::ArrayView;
using burst::Float2;
using burst::Float3;
using burst::Float4;
using burst::Pose;
using burst::Quat;

// Arrays larger than this are refused rather than allocated.
constexpr std::size_t MaxElements = 1u << 20;

// What one argument owns while the call runs: a record's bytes, or an engine array's
// elements, view and version word. Its address stays put for the whole call.
struct Storage
{
    alignas(16) unsigned char record[256] = {};
    std::vector<float> elements; // components, element after element
    std::size_t components = 0;  // per element
    ArrayView view{};
    std::uint32_t versionWord = 8; // the handle's version is 8: the word lets every access through

    // A job record's curve and output arrays.
    std::unique_ptr<Storage> samples, output;
};

// ---- Engine arrays --------------------------------------------------------------------------

// ARRAY := (ELEMENT/ELEMENT/... | zeros:N) [@MIN:MAX] [#WORD]
void ParseArray(std::string_view text, std::size_t components, const char* elementType, Storage& storage)
{
    storage.components = components;
    std::string_view body = text;
    if (const std::size_t hash = body.find('#'); hash != std::string_view::npos)
    {
        storage.versionWord = ParseUint32(body.substr(hash + 1));
        body = body.substr(0, hash);
    }
    std::optional<std::pair<std::int32_t, std::int32_t>> range;
    if (const std::size_t at = body.find('@'); at != std::string_view::npos)
    {
        const std::vector<std::string_view> bounds = Split(body.substr(at + 1), ':');
        if (bounds.size() != 2)
            throw UsageError("'" + std::string(text) + "': a range is @MIN:MAX, e.g. @0:2");
        range = {ParseInt32(bounds[0]), ParseInt32(bounds[1])};
        body = body.substr(0, at);
    }
    if (body.substr(0, 6) == "zeros:")
    {
        const std::int32_t count = ParseInt32(body.substr(6));
        if (count < 0 || static_cast<std::size_t>(count) > MaxElements)
            throw UsageError("'" + std::string(text) + "': an array has 0 to " + std::to_string(MaxElements) +
                             " elements");
        storage.elements.assign(static_cast<std::size_t>(count) * components, 0.0f);
    }
    else if (!body.empty())
    {
        std::vector<std::string_view> elements = Split(body, '/');
        if (components == 1 && elements.size() == 1) elements = Split(body, ',');
        if (elements.size() > MaxElements)
            throw UsageError("an array has at most " + std::to_string(MaxElements) + " elements");
        for (std::string_view element : elements)
        {
            const std::vector<float> values = ParseFloats(element, components, elementType);
            storage.elements.insert(storage.elements.end(), values.begin(), values.end());
        }
    }
    const auto length = static_cast<std::int32_t>(storage.elements.size() / components);
    storage.view.buffer = storage.elements.empty() ? nullptr : storage.elements.data();
    storage.view.length = length;
    storage.view.minIndex = range ? range->first : 0;
    storage.view.maxIndex = range ? range->second : length - 1;
    storage.view.safety = {&storage.versionWord, 8u, 0u};
}

void ReportArray(const Storage& storage, const std::string& name, std::vector<std::string>& lines)
{
    const std::size_t count = storage.components ? storage.elements.size() / storage.components : 0;
    if (count == 0) lines.push_back(name + " = (empty)");
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(name + "[" + std::to_string(i) + "] = " +
                        FloatsText(storage.elements.data() + i * storage.components, storage.components));
}

// ---- Parameter kinds, one per C++ parameter type ----------------------------------------------
//
// Codec<T> says how a parameter of type T reads from the command line and what it reports
// after the call. A kernel with a parameter type that has no Codec does not compile here.

template <typename T> struct Codec;

template <> struct Codec<float>
{
    static constexpr const char* Type = "float";
    static float Make(std::string_view text, Storage&) { return ParseFloat(text); }
    static void Report(const Storage&, const std::string&, std::vector<std::string>&) {}
};

template <> struct Codec<std::int32_t>
{
    static constexpr const char* Type = "int32";
    static std::int32_t Make(std::string_view text, Storage&) { return ParseInt32(text); }
    static void Report(const Storage&, const std::string&, std::vector<std::string>&) {}
};

static_assert(std::is_same_v<burst::Truth, std::uint8_t>);
template <> struct Codec<burst::Truth>
{
    static constexpr const char* Type = "truth";
    static burst::Truth Make(std::string_view text, Storage&) { return ParseTruthByte(text); }
    static void Report(const Storage&, const std::string&, std::vector<std::string>&) {}
};

// Value records by pointer; a non-const pointer is a record the kernel may write. "-" stands
// for a record of zeros, the usual start for one the kernel only writes.
template <typename Record> struct RecordKind;
template <> struct RecordKind<float>
{
    static constexpr const char* Type = "float";
};
template <> struct RecordKind<Float3>
{
    static constexpr const char* Type = "Float3";
};
template <> struct RecordKind<Quat>
{
    static constexpr const char* Type = "Quat";
};
template <> struct RecordKind<Pose>
{
    static constexpr const char* Type = "Pose";
};

template <typename Record, bool Written> struct RecordCodec
{
    static constexpr std::size_t Components = sizeof(Record) / sizeof(float);
    static constexpr const char* Type = RecordKind<Record>::Type;
    static_assert(sizeof(Record) <= sizeof(Storage::record));

    static auto Make(std::string_view text, Storage& storage)
    {
        if (text != "-")
        {
            const std::vector<float> values = ParseFloats(text, Components, Type);
            std::memcpy(storage.record, values.data(), sizeof(Record));
        }
        using Pointer = std::conditional_t<Written, Record*, const Record*>;
        return reinterpret_cast<Pointer>(storage.record);
    }
    static void Report(const Storage& storage, const std::string& name, std::vector<std::string>& lines)
    {
        if (!Written) return;
        float values[Components];
        std::memcpy(values, storage.record, sizeof values);
        lines.push_back(name + " = " + FloatsText(values, Components));
    }
};
template <typename Record> struct Codec<const Record*> : RecordCodec<Record, false>
{
};
template <typename Record> struct Codec<Record*> : RecordCodec<Record, true>
{
};

// Every array kernel takes arrays of Float3 points.
template <> struct Codec<const ArrayView*>
{
    static constexpr const char* Type = "Float3[]";
    static const ArrayView* Make(std::string_view text, Storage& storage)
    {
        ParseArray(text, 3, "Float3", storage);
        return &storage.view;
    }
    static void Report(const Storage& storage, const std::string& name, std::vector<std::string>& lines)
    {
        ReportArray(storage, name, lines);
    }
};

// ---- Job records ------------------------------------------------------------------------------

template <typename Record> struct JobRecordOf;
template <typename T> struct JobRecordOf<const AnimateJobRecord<T>*>
{
    using Value = T;
    static constexpr bool Weighted = false;
};
template <> struct JobRecordOf<const AnimateFloat4WeightedJobRecord*>
{
    using Value = Float4;
    static constexpr bool Weighted = true;
};

template <typename P, typename = void> constexpr bool IsJobRecord = false;
template <typename P> constexpr bool IsJobRecord<P, std::void_t<typename JobRecordOf<P>::Value>> = true;

template <typename Value> constexpr const char* ValueType()
{
    if constexpr (std::is_same_v<Value, float>)
        return "float";
    else if constexpr (std::is_same_v<Value, Float2>)
        return "Float2";
    else if constexpr (std::is_same_v<Value, Float3>)
        return "Float3";
    else
        return "Float4";
}

// A job's record from field=value arguments. Fields left out are zero, except a curve of two
// samples 0 and 1 (t = progress / 255), smoothing 1 (the whole step) and an output of one
// element.
template <typename Pointer> struct JobCodec
{
    using Value = typename JobRecordOf<Pointer>::Value;
    using Record = std::remove_cv_t<std::remove_pointer_t<Pointer>>;
    static constexpr std::size_t Components = sizeof(Value) / sizeof(float);
    static_assert(sizeof(Record) <= sizeof(Storage::record));

    static Pointer Make(const std::vector<std::string>& fields, Storage& storage)
    {
        AnimateJobRecord<Value> job{};
        std::uint8_t blendMode = 0;
        float weight = 0.0f;
        job.smoothing = 1.0f;
        std::string curveText = "0,1", outputText = "zeros:1";
        std::vector<std::string> seen;
        for (const std::string& field : fields)
        {
            const std::size_t equals = field.find('=');
            if (equals == std::string::npos)
                throw UsageError("'" + field + "' is not a field=value of the job record (see call --help)");
            const std::string key = field.substr(0, equals);
            const std::string_view value = std::string_view(field).substr(equals + 1);
            for (const std::string& earlier : seen)
                if (earlier == key) throw UsageError("the job record's field " + key + " is given twice");
            seen.push_back(key);
            if (key == "base")
                SetValue(job.baseValue, value);
            else if (key == "from")
                SetValue(job.from, value);
            else if (key == "to")
                SetValue(job.to, value);
            else if (key == "previous")
                SetValue(job.previousValue, value);
            else if (key == "progress")
                job.progress = ParseByte(value, "progress");
            else if (key == "smoothing")
                job.smoothing = ParseFloat(value);
            else if (key == "curve")
                curveText = value;
            else if (key == "pre")
                job.curve.preWrapMode = ParseInt32(value);
            else if (key == "post")
                job.curve.postWrapMode = ParseInt32(value);
            else if (key == "output")
                outputText = value;
            else if (JobRecordOf<Pointer>::Weighted && key == "blend")
                blendMode = ParseByte(value, "blend");
            else if (JobRecordOf<Pointer>::Weighted && key == "weight")
                weight = ParseFloat(value);
            else
                throw UsageError(
                    "the job record has no field " + key + " (fields: " +
                    (JobRecordOf<Pointer>::Weighted ? JobFields + ", blend, weight" : JobFields) + ")");
        }
        storage.samples = std::make_unique<Storage>();
        ParseArray(curveText, 1, "float", *storage.samples);
        job.curve.samples = storage.samples->view;
        storage.output = std::make_unique<Storage>();
        ParseArray(outputText, Components, ValueType<Value>(), *storage.output);
        job.output = storage.output->view;

        if constexpr (JobRecordOf<Pointer>::Weighted)
        {
            AnimateFloat4WeightedJobRecord weighted{};
            weighted.job = job;
            weighted.blendMode = blendMode;
            weighted.weight = weight;
            std::memcpy(storage.record, &weighted, sizeof weighted);
        }
        else
        {
            std::memcpy(storage.record, &job, sizeof job);
        }
        return reinterpret_cast<Pointer>(storage.record);
    }

    static void Report(const Storage& storage, const std::string&, std::vector<std::string>& lines)
    {
        ReportArray(*storage.output, "output", lines);
    }

  private:
    inline static const std::string JobFields =
        "base, from, to, progress, curve, pre, post, previous, smoothing, output";

    static void SetValue(Value& target, std::string_view text)
    {
        const std::vector<float> values = ParseFloats(text, Components, ValueType<Value>());
        std::memcpy(&target, values.data(), sizeof target);
    }
    static std::uint8_t ParseByte(std::string_view text, const char* what)
    {
        const std::int32_t value = ParseInt32(text);
        if (value < 0 || value > 255) throw UsageError(std::string(what) + " is a byte, 0 to 255");
        return static_cast<std::uint8_t>(value);
    }
};

// ---- Kernels ----------------------------------------------------------------------------------

std::string ResultText(float value)
{
    return FloatsText(&value, 1);
}
std::string ResultText(std::int32_t value)
{
    return std::to_string(value);
}
std::string ResultText(burst::TruthResult value)
{
    return std::to_string(value) + (value == 1 ? " (true)" : value == 0 ? " (false)" : " (neither 1 nor 0)");
}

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
        static_assert(std::is_same_v<R, burst::TruthResult>, "a result type the tool cannot print");
        return "truth";
    }
}

template <typename F> struct Kernel;
template <typename R, typename First, typename... Rest> struct Kernel<R (*)(First, Rest...)>
{
    static constexpr std::size_t Arity = 1 + sizeof...(Rest);
    static constexpr bool Job = IsJobRecord<First>;
    using Function = R (*)(First, Rest...);
    using Result = R;

    template <typename P> static std::string TypeOf()
    {
        if constexpr (IsJobRecord<P>)
            return std::string(ValueType<typename JobRecordOf<P>::Value>()) + " job record";
        else if constexpr (Job)
            return "job system argument";
        else
            return Codec<P>::Type;
    }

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
        add.template operator()<First>();
        (add.template operator()<Rest>(), ...);
        return parameters;
    }

    static CallReport Call(void* address, const std::vector<std::string>& arguments, const KernelEntry& entry)
    {
        const auto function = reinterpret_cast<Function>(address);
        std::array<Storage, Arity> storage;
        std::tuple<First, Rest...> values =
            Make(arguments, entry, storage, std::index_sequence_for<Rest...>{});

        CallReport report;
        ResetEngineActivity();
        std::optional<std::string> result;
        report.abort = RunGuarded(
            [&]
            {
                if constexpr (std::is_void_v<R>)
                    std::apply(function, values);
                else
                    result = ResultText(std::apply(function, values));
            });
        if (result) report.lines.push_back("result = " + *result);
        ReportAll(entry, storage, report.lines, std::index_sequence_for<Rest...>{});
        const EngineActivity activity = CurrentEngineActivity();
        if (activity.readChecks + activity.writeChecks + activity.slerpCalls > 0)
            report.lines.push_back("engine: " + std::to_string(activity.readChecks) + " read checks, " +
                                   std::to_string(activity.writeChecks) + " write checks, " +
                                   std::to_string(activity.slerpCalls) + " vector slerp calls");
        return report;
    }

  private:
    template <std::size_t... I>
    static std::tuple<First, Rest...> Make(const std::vector<std::string>& arguments,
                                           const KernelEntry& entry, std::array<Storage, Arity>& storage,
                                           std::index_sequence<I...>)
    {
        if constexpr (Job)
        {
            // The job system's pointers and integer reach the job as zeros; it never reads them.
            return {JobCodec<First>::Make(arguments, storage[0]), Rest{}...};
        }
        else
        {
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

template <typename F>
KernelEntry MakeEntry(const char* hash, const char* name, const char* purpose,
                      const char* const* parameterNames)
{
    return {hash,
            name,
            purpose,
            Kernel<F>::Parameters(parameterNames),
            ResultType<typename Kernel<F>::Result>(),
            Kernel<F>::Job,
            &Kernel<F>::Call};
}

} // namespace

const std::vector<KernelEntry>& KernelCatalog()
{
    static const std::vector<KernelEntry> catalog = {
#define KERNEL(hash, name, body, needs)                                                                      \
    MakeEntry<decltype(&burst::body)>(#hash, #name, declared::body##Purpose, declared::body##Parameters),
#include "module/export_table.h"
    };
    return catalog;
}

// The family headers name one parameter per parameter of the C++ signature.
#define KERNEL(hash, name, body, needs)                                                                      \
    static_assert(std::size(declared::body##Parameters) == Kernel<decltype(&burst::body)>::Arity,            \
                  "the parameter names of " #body " do not match its signature");
#include "module/export_table.h"

std::vector<const KernelEntry*> FindKernels(const std::string& nameOrHash)
{
    std::vector<const KernelEntry*> found;
    for (const KernelEntry& entry : KernelCatalog())
        if (nameOrHash == entry.name || nameOrHash == entry.hash) found.push_back(&entry);
    return found;
}

std::string SignatureText(const KernelEntry& entry)
{
    std::string text = std::string(entry.name) + "(";
    bool first = true;
    for (const ParameterInfo& parameter : entry.parameters)
    {
        if (!parameter.fromCommandLine) continue;
        text += (first ? "" : ", ") + parameter.type + (parameter.written ? "* " : " ") + parameter.name;
        first = false;
    }
    return text + ")" + (entry.result.empty() ? "" : " -> " + entry.result);
}

std::string JobFieldsHelp()
{
    return "  base=V from=V to=V previous=V   values of the job's type (float, Float2 x,y, Float3 x,y,z,\n"
           "                                 Float4 x,y,z,w); base is read by the weighted job only\n"
           "  progress=N                     0 to 255 (t = N / 255)\n"
           "  curve=ARRAY pre=N post=N       the baked curve's float samples and wrap modes\n"
           "                                 (2 loop, 4 ping-pong, others hold); default curve=0,1\n"
           "  smoothing=F                    default 1\n"
           "  output=ARRAY                   the output array of the job's type; default zeros:1\n"
           "  blend=N weight=F               AnimateFloat4WeightedJob only (1 additive, 2 blend)\n";
}

} // namespace cli
