// How each C++ parameter type of a kernel body reads from the command line and what it reports
// after the call: floats, integers, truth bytes, value records by pointer, engine arrays of
// Float3 and the five job records. A kernel whose body takes a type without a Codec does not
// compile, so a new parameter kind cannot slip past the tool.
//
// Internal to the tool's kernel catalog: included by kernel_catalog.cpp only.
#pragma once

#include "module/kernel_bodies.h"
#include "tools/cli/value_text.h"
#include "tools/interface/record_types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace cli::arguments
{

using kinema::AnimateFloat4WeightedJobRecord;
using kinema::AnimateJobRecord;
using kinema::ArrayView;
using kinema::Float2;
using kinema::Float3;
using kinema::Float4;
using kinema::Pose;
using kinema::Quat;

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
inline void ParseArray(std::string_view text, std::size_t components, const char* elementType,
                       Storage& storage)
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
    // The kernel trusts the range as the engine's: every index in it must name an element here.
    if (range && range->first <= range->second && (range->first < 0 || range->second >= length))
        throw UsageError("'" + std::string(text) + "': the range @MIN:MAX lies within the " +
                         std::to_string(length) + " elements (0 <= MIN, MAX < " + std::to_string(length) +
                         "), or is empty (MIN > MAX)");
    storage.view.buffer = storage.elements.empty() ? nullptr : storage.elements.data();
    storage.view.length = length;
    storage.view.minIndex = range ? range->first : 0;
    storage.view.maxIndex = range ? range->second : length - 1;
    storage.view.safety = {&storage.versionWord, 8u, 0u};
}

inline void ReportArray(const Storage& storage, const std::string& name, std::vector<std::string>& lines)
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

static_assert(std::is_same_v<kinema::Truth, std::uint8_t>);
template <> struct Codec<kinema::Truth>
{
    static constexpr const char* Type = "truth";
    static kinema::Truth Make(std::string_view text, Storage&) { return ParseTruthByte(text); }
    static void Report(const Storage&, const std::string&, std::vector<std::string>&) {}
};

// Value records by pointer; a non-const pointer is a record the kernel may write. "-" stands
// for a record of zeros, the usual start for one the kernel only writes.
template <typename Record> struct RecordKind;
template <> struct RecordKind<float>
{
    static constexpr const char* Type = "float";
};
// The records by the names tools/interface/record_types.h gives them (their C++ names).
#define KINEMA_RECORD_KIND(cpp, c)                                                                           \
    template <> struct RecordKind<kinema::cpp>                                                               \
    {                                                                                                        \
        static constexpr const char* Type = #cpp;                                                            \
    };
KINEMA_RECORD_TYPES(KINEMA_RECORD_KIND)
#undef KINEMA_RECORD_KIND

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
    return RecordKind<Value>::Type;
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

} // namespace cli::arguments
