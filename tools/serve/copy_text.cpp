/*
 * Turns one kernel call (its export name and argument texts) into copies of that call: C, C++ and
 * Python code, a `kinema call` command line, a JSON request body and a golden-test row. CopiesOf
 * sends job kernels to JobCode and the others to KernelCode. Each parses the argument texts with
 * the cli parsers, builds the C and C++ bodies in one loop over the two languages, and then builds
 * the Python line on its own. Every float goes through Literal, so that the emitted text reads
 * back to the same bits. CopiesOf then adds the includes and helpers that the generated text
 * needs, found by searching that text, and builds the golden row's bits from the report lines.
 */
#include "tools/serve/copy_text.h"

#include "tools/cli/kernel_arguments.h"
#include "tools/cli/value_text.h"
#include "tools/serve/report_lines.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace serve
{

namespace
{

using cli::arguments::Storage;

// Counts the floats in one record of a type name, such as 3 for "Float3" or 7 for "Pose". Any name
// not in the map gives 0, array names like "Float3[]" included, and ArrayDeclaration and
// PythonArray turn a 0 into an empty array.
int Components(const std::string& type)
{
    static const std::map<std::string, int> components = {{"float", 1},  {"Float2", 2}, {"Float3", 3},
                                                          {"Float4", 4}, {"Quat", 4},   {"Pose", 7}};
    const auto found = components.find(type);
    return found == components.end() ? 0 : found->second;
}

// Always writes eight uppercase hex digits after "0x", so bits 255 give "0x000000FF". The 16-byte
// buffer holds those ten characters and the terminator.
std::string Hex(std::uint32_t bits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

enum class Language
{
    C,
    Cpp,
    Python
};

// A float literal in language that reads back to value's bits.
std::string Literal(float value, Language language)
{
    // The bits are taken before any branch: a NaN can only be carried through them, since no
    // decimal or named constant keeps its sign and payload.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if (std::isnan(value))
    {
        if (language == Language::C) return "FloatFromBits(" + Hex(bits) + "u)";
        if (language == Language::Cpp) return "std::bit_cast<float>(" + Hex(bits) + "u)";
        return "numpy.uint32(" + Hex(bits) + ").view(numpy.float32)";
    }
    // Infinities get the language's named constant because the decimal text is not used for them;
    // the sign is written in front of it.
    if (std::isinf(value))
    {
        const std::string sign = value < 0 ? "-" : "";
        if (language == Language::C) return sign + "INFINITY";
        if (language == Language::Cpp) return sign + "std::numeric_limits<float>::infinity()";
        return "float(\"" + sign + "inf\")";
    }
    std::string decimal = cli::Decimal(value);
    if (language == Language::Python)
    {
        // Python reads the decimal as a double; numpy then rounds that double to float32, which
        // can land on the other neighbour of a decimal close to a midpoint.
        double read = 0;
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), read);
        // Reads the decimal back the way numpy would and checks it against the original bits. Only
        // when they differ is the value written instead as the hex form of the exact double, which
        // float32 takes back without rounding.
        if (std::bit_cast<std::uint32_t>(static_cast<float>(read)) != bits)
        {
            char hex[40];
            std::snprintf(hex, sizeof hex, "%a", static_cast<double>(value));
            return "float.fromhex(\"" + std::string(hex) + "\")";
        }
        // A decimal with no '.' or 'e', such as "3", gets ".0" so Python reads it as a float and
        // not an int.
        return decimal.find_first_of(".e") == std::string::npos ? decimal + ".0" : decimal;
    }
    // C and C++ need "3.0f" here, because "3f" is not a valid float literal.
    if (decimal.find_first_of(".e") == std::string::npos) decimal += ".0";
    return decimal + "f";
}

// Puts the separator before every part except the first, so an empty vector gives "" and a single
// part comes back unchanged.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator = ", ")
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

std::vector<std::string> Literals(const float* values, std::size_t count, Language language)
{
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < count; ++i)
        literals.push_back(Literal(values[i], language));
    return literals;
}

// A record's C initializer: {x, y, z}, or a Pose's {{x, y, z}, {qx, qy, qz, qw}}.
std::string Initializer(const std::vector<float>& values, const std::string& type, Language language)
{
    // The caller must give at least one value for "float" and seven for "Pose". A Pose's first
    // three literals form the position group and the other four the rotation group, for example
    // {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}.
    const std::vector<std::string> literals = Literals(values.data(), values.size(), language);
    if (type == "float") return literals[0];
    if (type == "Pose")
        return "{{" + Joined({literals.begin(), literals.begin() + 3}) + "}, {" +
               Joined({literals.begin() + 3, literals.end()}) + "}}";
    return "{" + Joined(literals) + "}";
}

std::string PythonList(const float* values, std::size_t count)
{
    return "[" + Joined(Literals(values, count, Language::Python)) + "]";
}

// Adds the Kinema prefix to record names, so "Float3" becomes "KinemaFloat3". A plain float stays
// "float".
std::string CType(const std::string& type)
{
    return type == "float" ? "float" : "Kinema" + type;
}

// The code for one engine array argument: its elements, its view (narrowed and with the word
// the text gives) and the expression the call passes.
struct ArrayCode
{
    // The element declaration is the only line that differs between C and C++. pass is "&" plus
    // the view's name.
    std::string declarations; // C and C++ alike, but for the elements
    std::string pass;
};

// Writes code that declares the elements, builds a view over them, narrows the view when the
// stored range requires it, and finally moves the version word.
ArrayCode ArrayDeclaration(const std::string& name, const Storage& storage, std::size_t components,
                           const std::string& elementType, Language language)
{
    // Integer division drops any trailing partial record: 7 floats with 3 components give 2
    // elements. Zero components give 0 elements.
    const std::size_t count = components ? storage.elements.size() / components : 0;
    std::vector<std::string> elements;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::vector<float> element(storage.elements.begin() + i * components,
                                         storage.elements.begin() + (i + 1) * components);
        elements.push_back(Initializer(element, elementType, language));
    }
    // A view that already spans 0 to length-1 needs no narrowing lines.
    const bool wholeRange = storage.view.minIndex == 0 && storage.view.maxIndex == storage.view.length - 1;
    const bool ownWord = storage.versionWord != 8;
    std::string code;
    const std::string type = CType(elementType);
    const std::string view = name + "View";
    std::string word = language == Language::C ? "NULL" : "nullptr";
    if (ownWord)
    {
        // The handle is issued against the word's value at the time (8); a word that has moved on
        // since sends the kernel's accesses to the engine's check.
        code += "uint32_t " + name + "Word = 8;\n";
        word = "&" + name + "Word";
    }
    if (language == Language::C)
    {
        // C cannot declare an array of zero length, so an empty argument becomes a NULL pointer
        // with count 0.
        if (count == 0)
            code += type + "* " + name + " = NULL;\n";
        else
            code += type + " " + name + "[" + std::to_string(count) + "] = {" + Joined(elements) + "};\n";
        code += "KinemaArrayView " + view + " = KinemaViewOf(" + name + ", " + std::to_string(count) + ", " +
                word + ");\n";
    }
    else
    {
        // C++ uses a vector, which accepts empty braces, so the zero-element case needs no
        // separate branch.
        code += "std::vector<" + type + "> " + name + " = {" + Joined(elements) + "};\n";
        code += "KinemaArrayView " + view + " = kinema::host::ViewOf(" + name + ", " + word + ");\n";
    }
    if (!wholeRange)
        code += view + ".minIndex = " + std::to_string(storage.view.minIndex) + ";\n" + view +
                ".maxIndex = " + std::to_string(storage.view.maxIndex) + ";\n";
    // The word is set only after the view is built, so the view is issued while the word is still
    // 8 and then sees it move on, as in the kinema call.
    if (ownWord) code += name + "Word = " + std::to_string(storage.versionWord) + "u;\n";
    return {code, "&" + view};
}

// Makes a numpy float32 array. Its shape is "(n,)" for scalars and "(n, c)" for records: two
// all-zero Float3 give numpy.zeros((2, 3), dtype=numpy.float32).
std::string PythonArray(const Storage& storage, std::size_t components)
{
    const std::size_t count = components ? storage.elements.size() / components : 0;
    // Zeros are tested by bits, so -0.0 (a nonzero bit pattern) is written out in full instead of
    // being lost to numpy.zeros. Empty storage also counts as zeros, which gives shape (0,) or (0,
    // c).
    bool zeros = true;
    for (float value : storage.elements)
        zeros = zeros && std::bit_cast<std::uint32_t>(value) == 0;
    const std::string shape = components == 1
                                  ? std::to_string(count) + ",)"
                                  : std::to_string(count) + ", " + std::to_string(components) + ")";
    if (zeros) return "numpy.zeros((" + shape + ", dtype=numpy.float32)";
    std::vector<std::string> elements;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float* element = storage.elements.data() + i * components;
        elements.push_back(components == 1 ? Literal(*element, Language::Python)
                                           : PythonList(element, components));
    }
    return "numpy.array([" + Joined(elements) + "], dtype=numpy.float32)";
}

// Notes for what a Python array does not carry: the kinema package's arrays span their elements.
std::string PythonArrayNote(const std::string& name, const Storage& storage)
{
    // Gives one comment line for a narrowed range and one for a version word other than 8. It
    // returns "" when neither applies.
    std::string note;
    if (storage.view.minIndex != 0 || storage.view.maxIndex != storage.view.length - 1)
        note += "# " + name + ": the kinema call narrowed its range to @" +
                std::to_string(storage.view.minIndex) + ":" + std::to_string(storage.view.maxIndex) + "\n";
    if (storage.versionWord != 8)
        note += "# " + name + ": the kinema call set its version word to " +
                std::to_string(storage.versionWord) + "\n";
    return note;
}

// ---- Jobs ---------------------------------------------------------------------------------------

struct JobField
{
    // key is the text before the first '=' and value the text after it.
    std::string key, value;
};

std::vector<JobField> JobFields(const std::vector<std::string>& arguments)
{
    std::vector<JobField> fields;
    for (const std::string& argument : arguments)
    {
        // With no '=', find returns npos, so the key is the whole argument. npos + 1 wraps to 0,
        // so the value is the whole argument as well.
        const std::size_t equals = argument.find('=');
        fields.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    return fields;
}

// The weighted Float4 job has a record of its own. Otherwise "float" becomes
// "KinemaAnimateFloatJobRecord" and "Float3" becomes "KinemaAnimateFloat3JobRecord".
std::string JobRecordType(const cli::KernelEntry& entry, const std::string& valueType)
{
    if (entry.tag == kinema::exports::AnimateFloat4WeightedJob) return "KinemaAnimateFloat4WeightedJobRecord";
    return "KinemaAnimate" + std::string(valueType == "float" ? "Float" : valueType) + "JobRecord";
}

struct Code
{
    // The C, C++ and Python texts of one call. CopiesOf adds includes and the module opening to
    // the first two and the imports to the third.
    std::string c, cpp, python;
};

Code JobCode(const cli::KernelEntry& entry, const std::string& exportName,
             const std::vector<std::string>& arguments)
{
    // The value type is the first parameter's type text up to its first space, or the whole text
    // when it has no space.
    const std::string valueType = entry.parameters[0].type.substr(0, entry.parameters[0].type.find(' '));
    const std::size_t components = static_cast<std::size_t>(Components(valueType));
    const bool weighted = entry.tag == kinema::exports::AnimateFloat4WeightedJob;
    // The weighted record nests a plain job under its member job, so every shared field is written
    // as job.job.field.
    const std::string prefix = weighted ? "job.job." : "job.";
    // In the C and C++ code a later duplicate key replaces an earlier one. The Python loop below
    // walks the fields again and emits each of them, duplicates included.
    std::map<std::string, std::string> given;
    for (const JobField& field : JobFields(arguments))
        given[field.key] = field.value;
    auto text = [&](const std::string& key, const std::string& fallback)
    { return given.count(key) ? given[key] : fallback; };

    Storage curve, output;
    // Missing curve and output fall back to "0,1" and "zeros:1". The fallbacks shape the C and C++
    // code and the Python notes, but Python's keywords name only the fields actually given.
    cli::arguments::ParseArray(text("curve", "0,1"), 1, "float", curve);
    cli::arguments::ParseArray(text("output", "zeros:1"), components, valueType.c_str(), output);

    Code code;
    for (Language language : {Language::C, Language::Cpp})
    {
        const ArrayCode samples = ArrayDeclaration("curveSamples", curve, 1, "float", language);
        const ArrayCode out = ArrayDeclaration("output", output, components, valueType, language);
        std::string body = samples.declarations + out.declarations;
        body +=
            JobRecordType(entry, valueType) + " job = " + (language == Language::C ? "{0}" : "{}") + ";\n";
        // Value fields are written in this fixed order, and only when given. "base" and "previous"
        // map to the record's baseValue and previousValue members.
        for (const char* key : {"base", "from", "to", "previous"})
        {
            if (!given.count(key)) continue;
            const std::vector<float> values = cli::ParseFloats(given[key], components, valueType);
            const std::string member = std::string(key) == "base"       ? "baseValue"
                                       : std::string(key) == "previous" ? "previousValue"
                                                                        : key;
            if (valueType == "float")
                body += prefix + member + " = " + Literal(values[0], language) + ";\n";
            else
                for (std::size_t i = 0; i < components; ++i)
                    body += prefix + member + "." + "xyzw"[i] + " = " + Literal(values[i], language) + ";\n";
        }
        // progress, pre, post and blend are copied into the C and C++ code as written, while the
        // Python keywords re-parse them with ParseInt32.
        if (given.count("progress")) body += prefix + "progress = " + given["progress"] + ";\n";
        // substr(1) drops the "&" from pass, so the record is given the view variable by name.
        body += prefix + "curve.samples = " + samples.pass.substr(1) + ";\n";
        if (given.count("pre")) body += prefix + "curve.preWrapMode = " + given["pre"] + ";\n";
        if (given.count("post")) body += prefix + "curve.postWrapMode = " + given["post"] + ";\n";
        // smoothing is always assigned and defaults to 1.0 when not given.
        body += prefix + "smoothing = " +
                Literal(given.count("smoothing") ? cli::ParseFloat(given["smoothing"]) : 1.0f, language) +
                ";\n";
        body += prefix + "output = " + out.pass.substr(1) + ";\n";
        if (weighted)
        {
            if (given.count("blend")) body += "job.blendMode = " + given["blend"] + ";\n";
            if (given.count("weight"))
                body += "job.weight = " + Literal(cli::ParseFloat(given["weight"]), language) + ";\n";
        }
        // C calls the Kinema-prefixed function with the module and the record's address. C++ goes
        // through module.Kernels() with the record and three nullptr arguments and 0.
        if (language == Language::C)
            code.c = body + "KinemaStatus status = Kinema" + exportName + "(module, &job);\n";
        else
            code.cpp = body + "module.Kernels()." + exportName + "(&job, nullptr, nullptr, nullptr, 0);\n";
    }
    std::vector<std::string> keywords;
    for (const JobField& field : JobFields(arguments))
    {
        // "from" becomes from_ because from is a Python keyword.
        const std::string key = field.key == "from" ? "from_" : field.key;
        if (field.key == "curve")
            keywords.push_back(key + "=" + PythonArray(curve, 1));
        else if (field.key == "output")
            keywords.push_back(key + "=" + PythonArray(output, components));
        else if (field.key == "progress" || field.key == "pre" || field.key == "post" || field.key == "blend")
            keywords.push_back(key + "=" + std::to_string(cli::ParseInt32(field.value)));
        else if (field.key == "smoothing" || field.key == "weight")
            keywords.push_back(key + "=" + Literal(cli::ParseFloat(field.value), Language::Python));
        else
        {
            const std::vector<float> values = cli::ParseFloats(field.value, components, valueType);
            keywords.push_back(key + "=" +
                               (components == 1 ? Literal(values[0], Language::Python)
                                                : PythonList(values.data(), components)));
        }
    }
    // Any notes for curve and output come first, then a single call whose result is assigned to
    // output.
    code.python = PythonArrayNote("curve", curve) + PythonArrayNote("output", output) + "output = kinema." +
                  PythonName(exportName) + "(" + Joined(keywords) + ")\n";
    return code;
}

// ---- Kernels that take their arguments one by one --------------------------------------------

Code KernelCode(const cli::KernelEntry& entry, const std::string& exportName,
                const std::vector<std::string>& arguments)
{
    // arguments[i] goes with parameters[i], so there must be at least as many arguments as
    // parameters. Arrays, int32, truth and read floats are passed directly; every other parameter
    // becomes a local variable passed by address.
    Code code;
    for (Language language : {Language::C, Language::Cpp})
    {
        std::string body;
        std::vector<std::string> passed;
        for (std::size_t i = 0; i < entry.parameters.size(); ++i)
        {
            const cli::ParameterInfo& parameter = entry.parameters[i];
            const std::string& text = arguments[i];
            const int components = Components(parameter.type);
            if (parameter.type == "Float3[]")
            {
                Storage storage;
                cli::arguments::ParseArray(text, 3, "Float3", storage);
                const ArrayCode array = ArrayDeclaration(parameter.name, storage, 3, "Float3", language);
                body += array.declarations;
                passed.push_back(array.pass);
            }
            else if (parameter.type == "int32")
                passed.push_back(std::to_string(cli::ParseInt32(text)));
            else if (parameter.type == "truth")
                passed.push_back(std::to_string(cli::ParseTruthByte(text)));
            else if (parameter.type == "float" && !parameter.written)
                passed.push_back(Literal(cli::ParseFloat(text), language));
            else
            {
                // A text of "-" keeps the zeros and becomes "0.0f", or "{0}" in C and "{}" in C++,
                // in place of a parsed initializer.
                std::vector<float> values(static_cast<std::size_t>(components), 0.0f);
                if (text != "-") values = cli::ParseFloats(text, values.size(), parameter.type);
                const bool zeros = text == "-";
                const std::string initial = zeros ? (parameter.type == "float" ? "0.0f"
                                                     : language == Language::C ? "{0}"
                                                                               : "{}")
                                                  : Initializer(values, parameter.type, language);
                // A parameter the kernel only reads is declared const, and the same variable is
                // what gets passed by address.
                body += (parameter.written ? "" : "const ") + CType(parameter.type) + " " + parameter.name +
                        " = " + initial + ";\n";
                passed.push_back("&" + parameter.name);
            }
        }
        // Any result other than float or int32 is declared as KinemaTruthResult.
        const std::string resultType = entry.result == "float"   ? "float"
                                       : entry.result == "int32" ? "int32_t"
                                                                 : "KinemaTruthResult";
        if (language == Language::C)
        {
            // In C the result comes back through a last &result argument. In C++ it is the call's
            // return value.
            if (!entry.result.empty())
            {
                body += resultType + " result;\n";
                passed.push_back("&result");
            }
            code.c = body + "KinemaStatus status = Kinema" + exportName + "(module" +
                     (passed.empty() ? "" : ", ") + Joined(passed) + ");\n";
        }
        else
        {
            code.cpp = body + (entry.result.empty() ? "" : resultType + " result = ") + "module.Kernels()." +
                       exportName + "(" + Joined(passed) + ");\n";
        }
    }
    // Python: the records it reads, positionally; what it writes comes back.
    std::vector<std::string> passed, returned;
    std::string notes;
    // Python returns the result first and then each written parameter in order, so a result and a
    // written pose give "result, pose = kinema.name(...)".
    if (!entry.result.empty()) returned.push_back("result");
    for (std::size_t i = 0; i < entry.parameters.size(); ++i)
    {
        const cli::ParameterInfo& parameter = entry.parameters[i];
        const std::string& text = arguments[i];
        if (parameter.type == "Float3[]")
        {
            Storage storage;
            cli::arguments::ParseArray(text, 3, "Float3", storage);
            notes += PythonArrayNote(parameter.name, storage);
            passed.push_back(PythonArray(storage, 3));
        }
        else if (parameter.written)
        {
            returned.push_back(parameter.name);
            // A written parameter never becomes a Python argument. A starting value other than "-"
            // is kept only as a comment.
            if (text != "-") notes += "# " + parameter.name + " starts at " + text + " in the kinema call\n";
        }
        else if (parameter.type == "int32")
            passed.push_back(std::to_string(cli::ParseInt32(text)));
        else if (parameter.type == "truth")
            passed.push_back(std::to_string(cli::ParseTruthByte(text)));
        else if (parameter.type == "float")
            passed.push_back(Literal(cli::ParseFloat(text), Language::Python));
        else
        {
            const std::vector<float> values =
                cli::ParseFloats(text, static_cast<std::size_t>(Components(parameter.type)), parameter.type);
            passed.push_back(PythonList(values.data(), values.size()));
        }
    }
    code.python = notes + (returned.empty() ? "" : Joined(returned) + " = ") + "kinema." +
                  PythonName(exportName) + "(" + Joined(passed) + ")\n";
    return code;
}

} // namespace

// Puts an underscore before each uppercase letter that is not first and does not follow an
// underscore, and lowercases it. "SampleCurve" becomes "sample_curve", "EvalFloat3" becomes
// "eval_float3", and digits are never split off.
std::string PythonName(const std::string& exportName)
{
    std::string name;
    for (std::size_t i = 0; i < exportName.size(); ++i)
    {
        const char c = exportName[i];
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper && i > 0 && exportName[i - 1] != '_') name += '_';
        name += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// A word made only of the listed characters is left bare. Any other word, the empty one included,
// is single-quoted with each ' written as '\'', so it's becomes 'it'\''s'.
std::string ShellWord(const std::string& word)
{
    const bool safe =
        !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789,._+-=:/@%") == std::string::npos;
    if (safe) return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Each include goes in only when the generated text holds the matching token. A NaN argument, for
// example, brings in FloatFromBits, so string.h and the helper defined over memcpy are added.
CallCopies CopiesOf(const cli::KernelEntry& entry, const std::string& exportName,
                    const std::vector<std::string>& arguments, const std::string& modulePath,
                    const std::vector<std::string>& reportLines, const std::string& abort)
{
    const Code code =
        entry.job ? JobCode(entry, exportName, arguments) : KernelCode(entry, exportName, arguments);
    CallCopies copies;
    const bool nan = code.c.find("FloatFromBits(") != std::string::npos;
    copies.c = "#include <kinema/host.h>\n" + std::string(nan ? "#include <string.h>\n" : "") +
               (code.c.find("NULL") != std::string::npos ? "#include <stddef.h>\n" : "") +
               (code.c.find("INFINITY") != std::string::npos ? "#include <math.h>\n" : "") +
               (nan ? "static float FloatFromBits(uint32_t bits) { float f; memcpy(&f, &bits, sizeof f); "
                      "return f; }\n"
                    : "") +
               "\nKinemaModule* module;\nKinemaOpenModule(" + nlohmann::json(modulePath).dump() +
               ", &module);\n" + code.c;
    copies.cpp = "#include <kinema/host.hpp>\n" +
                 std::string(code.cpp.find("std::bit_cast") != std::string::npos ? "#include <bit>\n" : "") +
                 (code.cpp.find("numeric_limits") != std::string::npos ? "#include <limits>\n" : "") +
                 (code.cpp.find("std::vector") != std::string::npos ? "#include <vector>\n" : "") +
                 "\nconst kinema::host::Module module(" + nlohmann::json(modulePath).dump() + ");\n" +
                 code.cpp;
    copies.python = "import kinema\nimport numpy\n\n" + code.python;

    // A second export of a name is reached by its hash: by name, kinema call takes the first.
    const std::string callName = exportName == entry.name ? exportName : entry.hash;
    copies.kinemaCall = "kinema call " + ShellWord(modulePath) + " " + callName;
    for (const std::string& argument : arguments)
        copies.kinemaCall += " " + ShellWord(argument);

    // A plain json object sorts its keys, so "arguments" comes before "kernel". The golden row
    // below uses ordered_json to keep kernel, hash, arguments, bits and abort in that order.
    copies.json = nlohmann::json{{"kernel", exportName}, {"arguments", arguments}}.dump();

    nlohmann::ordered_json row = {{"kernel", exportName}, {"hash", entry.hash}, {"arguments", arguments}};
    nlohmann::ordered_json bits = nlohmann::ordered_json::object();
    // Each report line adds one entry: a float's bits, the engine text under "engine", an empty
    // array, or else the first decimal. A name that repeats keeps its last value.
    for (const std::string& line : reportLines)
    {
        const ReportedValue value = ReadReportLine(line);
        if (value.kind == "float")
            bits[value.name] = value.bits;
        else if (value.kind == "engine")
            bits["engine"] = value.text;
        else if (value.kind == "empty")
            bits[value.name] = nlohmann::ordered_json::array();
        else
            bits[value.name] = value.decimals[0];
    }
    row["bits"] = bits;
    // An empty abort text is written as JSON null, not as "".
    row["abort"] = abort.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(abort);
    copies.goldenRow = row.dump();
    return copies;
}

} // namespace serve
