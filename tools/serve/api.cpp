/*
 * Answers the HTTP requests of kinema serve. Handle checks the Host and Origin headers, serves the
 * page's three assets, and routes /api/kernels to JSON built once in the constructor and /api/call
 * and /api/sample to Call and Sample. Both of those parse the body into a CallRequest, which finds
 * the export, enforces the limits and picks the module. They then run the catalog's call through
 * CallOnce under the calls_ mutex, one call at a time. Helpers report a fault by throwing Refusal,
 * which Call and Sample turn into an ErrorReply. Sample writes its reply text by hand from
 * Columns.
 */
#include "tools/serve/api.h"

#include "tools/cli/kernel_catalog.h"
#include "tools/cli/value_text.h"
#include "tools/serve/copy_text.h"
#include "tools/serve/kernel_docs.inc"
#include "tools/serve/page_css.inc"
#include "tools/serve/page_html.inc"
#include "tools/serve/page_js.inc"
#include "tools/serve/report_lines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace serve
{

using Json = nlohmann::ordered_json;

namespace
{

// A refusal on its way to becoming a 4xx reply.
struct Refusal
{
    // The HTTP status to answer with, such as 400, 413 or 422.
    int status;
    std::string message;
};

// Thrown through the helpers below and caught only in Api::Call and Api::Sample, which turn it
// into an ErrorReply.
[[noreturn]] void Refuse(int status, const std::string& message)
{
    throw Refusal{status, message};
}

std::string Lower(std::string text)
{
    // The char is cast to unsigned char first, because std::tolower on a negative char value is
    // undefined.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text quoted for an error message, cut short: a request's text is echoed, never all of it.
std::string Quoted(const std::string& text)
{
    // For example, a 100-character text becomes its first 64 characters plus "...". The replace
    // handler turns invalid UTF-8 into replacement characters instead of throwing from dump.
    const Json quoted = text.size() > 64 ? text.substr(0, 64) + "..." : text;
    return quoted.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An abort's message on one line, as `kinema call` prints it: line breaks written as \n and \r.
std::string OneLine(const std::string& text)
{
    // For example, a message with a line break between a and b becomes a, a backslash, n, b.
    std::string line;
    for (char c : text)
        line += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return line;
}

int ComponentsOf(const std::string& type)
{
    // An unknown type gives 0. For example, Pose gives 7 and Float3[] gives 0, which is why
    // callers treat arrays apart.
    static const std::map<std::string, int> components = {{"float", 1},  {"int32", 1},  {"truth", 1},
                                                          {"Float2", 2}, {"Float3", 3}, {"Float4", 4},
                                                          {"Quat", 4},   {"Pose", 7}};
    const auto found = components.find(type);
    return found == components.end() ? 0 : found->second;
}

std::string Direction(const cli::ParameterInfo& parameter)
{
    // Checked in order: an array first, then a written parameter, then a type of more than one
    // component read through a pointer, and otherwise a scalar passed by value.
    if (parameter.type == "Float3[]") return "array";
    if (parameter.written) return "written";
    return ComponentsOf(parameter.type) > 1 ? "read" : "value";
}

// The value type of a job (float, Float2, Float3, Float4), from its record's parameter type.
std::string JobValueType(const cli::KernelEntry& entry)
{
    const std::string& type = entry.parameters[0].type;
    // The text before the first space of the first parameter's type, or the whole type when there
    // is no space. This needs a job entry with at least one parameter.
    return type.substr(0, type.find(' '));
}

// The fields `kinema call` reads into a job record, with the texts it assumes when one is left out.
Json JobFields(const cli::KernelEntry& entry)
{
    const std::string value = JobValueType(entry);
    const int components = ComponentsOf(value);
    // Any component count other than 1, 2 or 3, including 0 for an unknown type, gets four zeros.
    const std::string zero = components == 1   ? "0"
                             : components == 2 ? "0,0"
                             : components == 3 ? "0,0,0"
                                               : "0,0,0,0";
    Json fields = Json::array();
    // Fields are listed in the order they are added, and that order is what the page receives.
    auto add = [&](const char* name, const std::string& type, int count, const std::string& fallback) {
        fields.push_back({{"name", name}, {"type", type}, {"components", count}, {"default", fallback}});
    };
    add("from", value, components, zero);
    add("to", value, components, zero);
    add("progress", "byte", 1, "0");
    add("curve", "float[]", 1, "0,1");
    add("pre", "int32", 1, "0");
    add("post", "int32", 1, "0");
    add("previous", value, components, zero);
    add("smoothing", "float", 1, "1");
    add("output", value + "[]", components, "zeros:1");
    // Only the weighted Float4 job adds base, blend and weight after the common fields.
    if (entry.tag == kinema::exports::AnimateFloat4WeightedJob)
    {
        add("base", value, components, zero);
        add("blend", "byte", 1, "0");
        add("weight", "float", 1, "0");
    }
    return fields;
}

Json KernelJson(const cli::KernelEntry& entry, const documented::KernelDoc& doc)
{
    Json parameters = Json::array();
    for (const cli::ParameterInfo& parameter : entry.parameters)
    {
        // Parameters the command line does not take are left out. Every remaining parameter of a
        // job is marked "job", and a Float3[] reports 3 components.
        if (!parameter.fromCommandLine) continue;
        parameters.push_back(
            {{"name", parameter.name},
             {"type", parameter.type},
             {"direction", entry.job ? "job" : Direction(parameter)},
             {"components", parameter.type == "Float3[]" ? 3 : ComponentsOf(parameter.type)}});
    }
    Json kernel = {{"name", entry.name},       {"export", doc.exportName},
                   {"hash", entry.hash},       {"family", doc.family},
                   {"purpose", entry.purpose}, {"doc", doc.doc},
                   {"job", entry.job},         {"result", entry.result},
                   {"parameters", parameters}, {"signature", cli::SignatureText(entry)}};
    // Only job kernels carry jobFields.
    if (entry.job) kernel["jobFields"] = JobFields(entry);
    return kernel;
}

struct Found
{
    const cli::KernelEntry* entry;
    std::string exportName;
};

// By hash, by export name (Name_2 for the second export of a name) or by name (the first).
Found FindExport(const std::string& name)
{
    // The first pass matches a hash or an export name anywhere in the catalog. Only after it fails
    // is a plain name tried, taking its first row. So "Name_2" reaches the second export even
    // though the plain name "Name" would stop at the first. Row i of the catalog and of
    // documented::ByRow describe the same export, as the constructor checks.
    const std::vector<cli::KernelEntry>& catalog = cli::KernelCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i)
        if (name == catalog[i].hash || name == documented::ByRow[i].exportName)
            return {&catalog[i], documented::ByRow[i].exportName};
    for (std::size_t i = 0; i < catalog.size(); ++i)
        if (name == catalog[i].name) return {&catalog[i], documented::ByRow[i].exportName};
    // Refuse never returns, so the function needs no return after it.
    Refuse(422, "no kernel is called " + Quoted(name) + " (GET /api/kernels lists them)");
}

Json ParseBody(const std::string& body)
{
    Json json;
    try
    {
        // Both a parse error and a body that parses to anything but an object become a 400.
        json = Json::parse(body);
    }
    catch (const Json::exception& error)
    {
        Refuse(400, std::string("the body is not JSON: ") + error.what());
    }
    if (!json.is_object())
        Refuse(400, "the body is a JSON object, e.g. {\"kernel\": ..., \"arguments\": [...]}");
    return json;
}

std::string StringField(const Json& json, const char* name)
{
    const auto found = json.find(name);
    // A missing field and a field that is not a string are both 400s, with different messages.
    if (found == json.end()) Refuse(400, std::string("the body has no \"") + name + "\"");
    if (!found->is_string()) Refuse(400, std::string("\"") + name + "\" is a string");
    return found->get<std::string>();
}

// The value of a limited integer field: present, an integer, within [low, high].
std::optional<long long> IntegerField(const Json& json, const char* name)
{
    const auto found = json.find(name);
    // An absent field gives nullopt, and each caller decides whether that is an error. A present
    // field that is not a JSON integer, such as 2.5 or "2", is a 400.
    if (found == json.end()) return std::nullopt;
    if (!found->is_number_integer()) Refuse(400, std::string("\"") + name + "\" is an integer");
    return found->get<long long>();
}

// Refuses what would make a call expensive before anything is parsed for it: an array of more
// than MaxArrayElements zeros, an int32 count above MaxIntegerArgument. Everything else is the
// command line's parsing, unchanged.
void RequireAffordable(const cli::KernelEntry& entry, const std::vector<std::string>& arguments)
{
    // Every "zeros:" in an argument is checked. The count text runs to the next @ or # or to the
    // end, so "zeros:5000@..." yields "5000".
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& text = arguments[i];
        for (std::size_t at = text.find("zeros:"); at != std::string::npos; at = text.find("zeros:", at + 1))
        {
            const std::size_t end = text.find_first_of("@#", at);
            const std::string count =
                text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
            try
            {
                // A count that does not parse is let through here, so that the command line's own
                // parsing reports it in the call.
                if (cli::ParseInt32(count) > Limits::MaxArrayElements)
                    Refuse(422, "argument " + std::to_string(i + 1) + ": an array here has at most " +
                                    std::to_string(Limits::MaxArrayElements) + " elements");
            }
            catch (const cli::UsageError&)
            {
                // Not a count: the command line's parsing names the fault.
            }
        }
        // The int32 bound applies only to non-job kernels, and only to arguments that line up with
        // a parameter. Arguments beyond the parameter list are not checked here.
        if (entry.job || i >= entry.parameters.size() || entry.parameters[i].type != "int32") continue;
        try
        {
            if (cli::ParseInt32(text) > Limits::MaxIntegerArgument)
                Refuse(422, "argument " + std::to_string(i + 1) + " (" + entry.parameters[i].name +
                                "): an int32 here is at most " + std::to_string(Limits::MaxIntegerArgument));
        }
        catch (const cli::UsageError&)
        {
        }
    }
}

struct CallRequest
{
    Found found;
    std::vector<std::string> arguments;
    const kinema::host::Module* module;
    // Resolved last, once the module is chosen, from that module by the kernel's hash.
    void* address = nullptr; // the kernel's export in module
    std::string moduleName;
    std::string modulePath;
};

CallRequest ReadCallRequest(const Json& json, const Modules& modules)
{
    // The module defaults to main. The kernel is looked up before any argument is checked, so an
    // unknown kernel is reported first.
    CallRequest request{
        FindExport(StringField(json, "kernel")), {}, modules.main, nullptr, "main", modules.mainPath};
    const auto arguments = json.find("arguments");
    if (arguments == json.end() || !arguments->is_array())
        Refuse(400, "\"arguments\" is an array of texts, one per parameter as kinema call takes them");
    // The count limit (422) is checked before any single argument's type (400) or size (413).
    if (arguments->size() > Limits::MaxArguments)
        Refuse(422, "a call has at most " + std::to_string(Limits::MaxArguments) + " arguments");
    for (const Json& argument : *arguments)
    {
        if (!argument.is_string()) Refuse(400, "each argument is a text, e.g. \"1,2,3\" or \"0x3F800000\"");
        if (argument.get_ref<const std::string&>().size() > Limits::MaxArgumentBytes)
            Refuse(413,
                   "an argument's text is at most " + std::to_string(Limits::MaxArgumentBytes) + " bytes");
        request.arguments.push_back(argument.get<std::string>());
    }
    if (const auto module = json.find("module"); module != json.end())
    {
        if (!module->is_string() || (*module != "main" && *module != "compare"))
            Refuse(400, "\"module\" is \"main\" or \"compare\"");
        if (*module == "compare")
        {
            // Choosing compare fails with a 422 when the server was started without a comparison
            // module.
            if (modules.compare == nullptr)
                Refuse(422, "no module to compare with: start kinema serve with --compare FILE");
            request.module = modules.compare;
            request.moduleName = "compare";
            request.modulePath = modules.comparePath;
        }
    }
    // Costly arguments are refused here, before any parsing or call happens.
    RequireAffordable(*request.found.entry, request.arguments);
    request.address = request.module->KernelAddress(request.found.entry->hash);
    return request;
}

// The parameters the page shows, each with the value the command line's parsing reads from its
// text: so the page shows the bits a decimal becomes without converting anything itself.
Json ArgumentsJson(const cli::KernelEntry& entry, const std::vector<std::string>& arguments)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        Json argument = {{"text", arguments[i]}};
        if (!entry.job && i < entry.parameters.size())
        {
            const cli::ParameterInfo& parameter = entry.parameters[i];
            argument["name"] = parameter.name;
            std::vector<float> values;
            // "-" for a written parameter carries no input, so it gets no decimal or bits. Other
            // arguments are parsed by the command line's own functions, so the page shows exactly
            // the floats the call reads.
            if (parameter.type == "float" && !(parameter.written && arguments[i] == "-"))
                values = {cli::ParseFloat(arguments[i])};
            else if (ComponentsOf(parameter.type) > 1 && arguments[i] != "-")
                values = cli::ParseFloats(
                    arguments[i], static_cast<std::size_t>(ComponentsOf(parameter.type)), parameter.type);
            if (!values.empty())
            {
                Json decimals = Json::array(), bits = Json::array();
                for (float value : values)
                {
                    decimals.push_back(cli::Decimal(value));
                    bits.push_back(cli::HexBits(value));
                }
                argument["decimal"] = decimals;
                argument["bits"] = bits;
            }
        }
        list.push_back(argument);
    }
    return list;
}

Json ValueJson(const ReportedValue& value)
{
    Json json = {{"name", value.name}, {"kind", value.kind}, {"text", value.text}};
    // Engine and empty values have no decimals, and only float values carry bits.
    if (value.kind != "engine" && value.kind != "empty") json["decimal"] = value.decimals;
    if (value.kind == "float") json["bits"] = value.bits;
    return json;
}

Json KernelIdentity(const Found& found)
{
    return {{"name", found.entry->name}, {"export", found.exportName}, {"hash", found.entry->hash}};
}

// One call through the catalog, as `kinema call` makes it; a parsing fault becomes a 422.
cli::CallReport CallOnce(const CallRequest& request, const std::vector<std::string>& arguments,
                         std::mutex& calls)
{
    const cli::KernelEntry& entry = *request.found.entry;
    try
    {
        // The lock covers only the call itself. It is released before the catch handler runs, so a
        // parsing fault raises its 422 without holding calls_.
        const std::lock_guard lock(calls);
        return entry.call(request.address, arguments, entry);
    }
    catch (const cli::UsageError& error)
    {
        Refuse(422, error.what());
    }
}

// One column of a sample answer: per sample, the decimals and the bits of a value (x has one of
// each, or no bits), or null where a sample has none.
struct Column
{
    // Two parallel lists, one entry per sample. nullopt is written as null, for a sample that has
    // no value in this column.
    std::vector<std::optional<std::vector<std::string>>> decimals, bits;

    void Add(std::vector<std::string> decimal, std::vector<std::string> bit)
    {
        decimals.emplace_back(std::move(decimal));
        // An empty bits list is stored as null. This is why progress samples, which have no bits,
        // show null bits.
        bits.emplace_back(bit.empty() ? std::nullopt : std::optional(std::move(bit)));
    }
    void Pad(std::size_t count)
    {
        // Grows both lists to at least count entries with nulls and never shrinks them. A column
        // first seen at sample i therefore gets nulls for samples 0 through i-1.
        decimals.resize(std::max(decimals.size(), count));
        bits.resize(std::max(bits.size(), count));
    }
    // {"decimal":[...],"bits":[...]}; scalar: each sample's single text rather than a list. The
    // texts are the call report's decimals and bits (digits, signs, letters), which need no escape.
    void AppendTo(std::string& out, bool scalar = true) const
    {
        // In scalar form the object braces are written here, and each sample's texts go out bare,
        // for example "0.5". In list form the caller has already opened the object with the name,
        // and each sample becomes a list, for example ["1","2"].
        if (scalar) out += "{";
        out += "\"decimal\":";
        Append(out, decimals, scalar);
        out += ",\"bits\":";
        Append(out, bits, scalar);
        if (scalar) out += "}";
    }

  private:
    // The texts are copied between quotes without escaping.
    static void Append(std::string& out, const std::vector<std::optional<std::vector<std::string>>>& values,
                       bool scalar)
    {
        out += "[";
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            if (i) out += ",";
            if (!values[i])
            {
                out += "null";
                continue;
            }
            if (!scalar) out += "[";
            for (std::size_t c = 0; c < values[i]->size(); ++c)
            {
                out += c ? ",\"" : "\"";
                out += (*values[i])[c];
                out += '"';
            }
            if (!scalar) out += "]";
        }
        out += "]";
    }
};

Reply JsonReply(const Json& json)
{
    // Always status 200. The replace handler keeps invalid UTF-8 in a text from making dump throw.
    return {200, "application/json", json.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

bool IsDecimalNumber(std::string_view text)
{
    // An empty text is not a number. Only ASCII digits count, with no sign.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Reply ErrorReply(int status, const std::string& message)
{
    // Every error reply is a JSON object with a single "error" text.
    return {status, "application/json",
            Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

bool IsAllowedHost(const std::string& host, const std::string& allowedHost)
{
    std::string name = Lower(host), port;
    if (!name.empty() && name[0] == '[')
    {
        const std::size_t close = name.find(']');
        if (close == std::string::npos) return false;
        port = name.substr(close + 1);
        name = name.substr(0, close + 1);
    }
    else if (const std::size_t colon = name.find(':'); colon != std::string::npos)
    {
        port = name.substr(colon);
        name = name.substr(0, colon);
    }
    if (!port.empty() && (port[0] != ':' || !IsDecimalNumber(std::string_view(port).substr(1)))) return false;
    if (name == "localhost" || name == "[::1]") return true;
    // allowedHost is compared whole and lowercased, including any brackets, against the name with
    // its port removed.
    if (!allowedHost.empty() && name == Lower(allowedHost)) return true;
    // 127.0.0.0/8, written as four decimal numbers.
    const std::vector<std::string_view> parts = cli::Split(name, '.');
    if (parts.size() != 4 || parts[0] != "127") return false;
    for (std::string_view part : parts)
        if (!IsDecimalNumber(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    return true;
}

Api::Api(Modules modules, std::string allowedHost)
    : modules_(std::move(modules)), allowedHost_(std::move(allowedHost))
{
    // Builds the whole /api/kernels text once. A hash that differs between the catalog and the
    // documentation rows stops construction with a logic_error.
    const std::vector<cli::KernelEntry>& catalog = cli::KernelCatalog();
    static_assert(std::size(documented::ByRow) == kinema::exports::Count);
    Json kernels = Json::array();
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        // The two lists come from the same table rows in the same order.
        if (std::string(catalog[i].hash) != documented::ByRow[i].hash)
            throw std::logic_error("the kernel documentation is out of step with the catalog");
        kernels.push_back(KernelJson(catalog[i], documented::ByRow[i]));
    }
    const Json modulesJson = {{"main", modules_.mainPath},
                              {"compare", modules_.compare ? Json(modules_.comparePath) : Json(nullptr)}};
    const Json limits = {
        {"maxBodyBytes", Limits::MaxBodyBytes},         {"maxSamples", Limits::MaxSamples},
        {"maxArrayElements", Limits::MaxArrayElements}, {"maxIntegerArgument", Limits::MaxIntegerArgument},
        {"maxArguments", Limits::MaxArguments},         {"maxArgumentBytes", Limits::MaxArgumentBytes}};
    Json families = Json::array();
    for (const char* family : documented::Families)
        families.push_back(family);
    kernelsJson_ = Json{
        {"version", kinema::host::Version()},
        {"modules", modulesJson},
        {"limits", limits},
        {"families", families},
        {"kernels",
         kernels}}.dump();
}

Reply Api::Kernels() const
{
    // Returns the text cached by the constructor, with no per-request work.
    return {200, "application/json", kernelsJson_};
}

Reply Api::Call(const std::string& body) const
{
    try
    {
        const CallRequest request = ReadCallRequest(ParseBody(body), modules_);
        const cli::KernelEntry& entry = *request.found.entry;
        const cli::CallReport report = CallOnce(request, request.arguments, calls_);
        Json outputs = Json::array();
        // The first line names the kernel and its hash. An aborted call adds one "abort =" line
        // after the report's own lines.
        Json lines = Json::array({std::string("kernel = ") + entry.name + " " + entry.hash});
        for (const std::string& line : report.lines)
        {
            outputs.push_back(ValueJson(ReadReportLine(line)));
            lines.push_back(line);
        }
        std::string abortText;
        Json abort = nullptr;
        if (report.abort)
        {
            abortText = report.abort->typeName + ": " + OneLine(report.abort->message);
            abort = {{"type", report.abort->typeName}, {"message", report.abort->message}};
            lines.push_back("abort = " + abortText);
        }
        // The copies receive the abort on one line, in the same form as the "abort =" line.
        const CallCopies copies = CopiesOf(entry, request.found.exportName, request.arguments,
                                           request.modulePath, report.lines, abortText);
        return JsonReply({{"kernel", KernelIdentity(request.found)},
                          {"module", request.moduleName},
                          {"arguments", ArgumentsJson(entry, request.arguments)},
                          {"outputs", outputs},
                          {"abort", abort},
                          {"lines", lines},
                          {"copy",
                           {{"c", copies.c},
                            {"cpp", copies.cpp},
                            {"python", copies.python},
                            {"kinema", copies.kinemaCall},
                            {"json", copies.json},
                            {"golden", copies.goldenRow}}}});
    }
    catch (const Refusal& refusal)
    {
        return ErrorReply(refusal.status, refusal.message);
    }
}

Reply Api::Sample(const std::string& body) const
{
    try
    {
        const Json json = ParseBody(body);
        const CallRequest request = ReadCallRequest(json, modules_);
        const cli::KernelEntry& entry = *request.found.entry;
        // vary is required and must index one of the request's arguments.
        const std::optional<long long> vary = IntegerField(json, "vary");
        if (!vary) Refuse(400, "the body has no \"vary\": the index of the argument to sample over");
        if (*vary < 0 || static_cast<std::size_t>(*vary) >= request.arguments.size())
            Refuse(422, "\"vary\" is the index of one of the " + std::to_string(request.arguments.size()) +
                            " arguments");
        const std::size_t index = static_cast<std::size_t>(*vary);
        std::vector<std::string> arguments = request.arguments;

        // What is swept: a float parameter from..to, an array's points (one call), or a job's progress
        // (every byte from..to) or one of its float fields.
        std::string key; // a job field's "name=", or empty
        bool progress = false;
        if (entry.job)
        {
            // A job argument must be a "name=value" text naming progress, smoothing or weight.
            // Text without "=" gives an empty key and is refused. The "=" is then appended, so
            // each sample writes key plus its value text.
            const std::size_t equals = arguments[index].find('=');
            key = arguments[index].substr(0, equals == std::string::npos ? 0 : equals);
            progress = key == "progress";
            if (!progress && key != "smoothing" && key != "weight")
                Refuse(422, "a job is sampled over its progress, smoothing or weight field");
            key += "=";
        }
        // For other kernels the varied parameter must be a Float3[] array, swept in one call, or a
        // float the kernel does not write.
        const bool points = !entry.job && entry.parameters[index].type == "Float3[]";
        if (!entry.job && !points &&
            !(entry.parameters[index].type == "float" && !entry.parameters[index].written))
            Refuse(422, "\"vary\" names a float parameter or an array of points; " +
                            entry.parameters[index].name + " is a " + entry.parameters[index].type);

        Column x;                       // the swept value, sample by sample
        std::vector<std::string> texts; // the varied argument, sample by sample
        if (points)
        {
            // An array is swept over its own elements, so giving a range or count for it is a 400.
            if (json.contains("count") || json.contains("from") || json.contains("to"))
                Refuse(400, "an array is sampled by its own elements: leave out count, from and to");
        }
        else
        {
            const std::optional<long long> count = IntegerField(json, "count");
            const std::string fromText = StringField(json, "from"), toText = StringField(json, "to");
            if (progress)
            {
                std::int32_t from = 0, to = 0;
                try
                {
                    from = cli::ParseInt32(fromText);
                    to = cli::ParseInt32(toText);
                }
                catch (const cli::UsageError& error)
                {
                    Refuse(422, std::string("progress from..to: ") + error.what());
                }
                // Progress takes every byte from..to. For example, from 10 to 12 gives three
                // samples "10", "11" and "12", with no bits, so count, if given, must be 3.
                if (from < 0 || to > 255 || from > to)
                    Refuse(422, "progress from..to lies within 0..255, from <= to");
                if (count && *count != to - from + 1)
                    Refuse(422,
                           "progress is sampled at every byte from..to: count is to - from + 1 or left out");
                for (std::int32_t p = from; p <= to; ++p)
                {
                    texts.push_back(std::to_string(p));
                    x.Add({std::to_string(p)}, {});
                }
            }
            else
            {
                if (!count) Refuse(400, "the body has no \"count\": the number of samples");
                // count is at least 2, so n below is at least 1 and the division never has a zero
                // divisor.
                if (*count < 2 || *count > Limits::MaxSamples)
                    Refuse(422, "\"count\" is 2 to " + std::to_string(Limits::MaxSamples));
                float from = 0, to = 0;
                try
                {
                    from = cli::ParseFloat(fromText);
                    to = cli::ParseFloat(toText);
                }
                catch (const cli::UsageError& error)
                {
                    Refuse(422, std::string("from..to: ") + error.what());
                }
                // x = from + (to - from) (i / (count - 1)) in float: the division is exact where the
                // quotient is representable, so halves and quarters are hit exactly.
                const auto n = static_cast<float>(*count - 1);
                for (long long i = 0; i < *count; ++i)
                {
                    const float value = from + (to - from) * (static_cast<float>(i) / n);
                    texts.push_back(cli::HexBits(value));
                    x.Add({cli::Decimal(value)}, {texts.back()});
                }
            }
        }

        std::vector<std::pair<std::string, Column>> outputs;
        Json aborts = Json::array();
        Json lines = Json::array();
        if (points)
        {
            const cli::CallReport report = CallOnce(request, arguments, calls_);
            const std::string prefix = entry.parameters[index].name + "[";
            Column elements;
            for (const std::string& line : report.lines)
            {
                lines.push_back(line);
                ReportedValue value = ReadReportLine(line);
                if (value.name.rfind(prefix, 0) != 0 || value.kind != "float") continue;
                x.Add({value.name.substr(prefix.size(), value.name.size() - prefix.size() - 1)}, {});
                elements.Add(std::move(value.decimals), std::move(value.bits));
            }
            outputs.emplace_back(entry.parameters[index].name, std::move(elements));
            if (report.abort)
                aborts.push_back({{"index", nullptr},
                                  {"type", report.abort->typeName},
                                  {"message", report.abort->message}});
        }
        else
        {
            // Outputs by name, in the order the first sample reports them; a sample that aborted
            // before writing one has null there.
            std::map<std::string, std::size_t> byName;
            for (std::size_t i = 0; i < texts.size(); ++i)
            {
                arguments[index] = key + texts[i];
                const cli::CallReport report = CallOnce(request, arguments, calls_);
                for (const std::string& line : report.lines)
                {
                    ReportedValue value = ReadReportLine(line);
                    // Engine and empty lines carry no values to plot and are skipped.
                    if (value.kind == "engine" || value.kind == "empty") continue;
                    // byName gives each output its column in first-seen order. Padding to i before
                    // adding puts nulls in the samples that lacked this output. For example, an
                    // output first reported at sample 2 holds null at samples 0 and 1.
                    const auto [found, added] = byName.try_emplace(value.name, outputs.size());
                    if (added) outputs.emplace_back(value.name, Column{});
                    Column& column = outputs[found->second].second;
                    column.Pad(i);
                    column.Add(std::move(value.decimals), std::move(value.bits));
                }
                if (report.abort)
                    aborts.push_back(
                        {{"index", i}, {"type", report.abort->typeName}, {"message", report.abort->message}});
            }
            // Padding to the sample count fills in samples that aborted after an output's last
            // report.
            for (auto& [name, column] : outputs)
                column.Pad(texts.size());
        }
        // Written by hand: a plot holds thousands of short texts, which a JSON document of its own
        // would allocate one by one (the library's share was three quarters of a plot's time).
        std::string reply = "{\"kernel\":" + KernelIdentity(request.found).dump() + ",\"module\":\"" +
                            request.moduleName + "\",\"vary\":" + std::to_string(index) +
                            ",\"count\":" + std::to_string(x.decimals.size()) + ",\"x\":";
        x.AppendTo(reply);
        reply += ",\"outputs\":[";
        for (std::size_t i = 0; i < outputs.size(); ++i)
        {
            // Output names are dumped through JSON because they come from the report lines.
            reply += (i ? ",{\"name\":" : "{\"name\":") + Json(outputs[i].first).dump() + ",";
            outputs[i].second.AppendTo(reply, false);
            reply += "}";
        }
        reply += "],\"aborts\":" + aborts.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (points) reply += ",\"lines\":" + lines.dump(-1, ' ', false, Json::error_handler_t::replace);
        return {200, "application/json", reply + "}"};
    }
    catch (const Refusal& refusal)
    {
        return ErrorReply(refusal.status, refusal.message);
    }
}

Reply Api::Handle(const Request& request) const
{
    if (request.host.empty()) return ErrorReply(400, "the request has no Host header");
    if (!IsAllowedHost(request.host, allowedHost_))
        return ErrorReply(403,
                          "Host " + Quoted(request.host) +
                              " is not this machine's loopback: kinema serve answers pages it served itself");
    if (request.hasOrigin && Lower(request.origin) != "http://" + Lower(request.host))
        return ErrorReply(403, "Origin " + Quoted(request.origin) +
                                   " is another site: only the page this server served may ask");

    struct Asset
    {
        const char* path;
        const char* contentType;
        const char* body;
    };
    static constexpr Asset Assets[] = {{"/", "text/html; charset=utf-8", PageHtml},
                                       {"/page.js", "text/javascript; charset=utf-8", PageJs},
                                       {"/page.css", "text/css; charset=utf-8", PageCss}};
    // HEAD is accepted wherever GET is.
    const bool get = request.method == "GET" || request.method == "HEAD";
    for (const Asset& asset : Assets)
        if (request.path == asset.path)
            return get ? Reply{200, asset.contentType, asset.body}
                       : ErrorReply(405, request.path + " takes GET");
    if (request.path == "/api/kernels") return get ? Kernels() : ErrorReply(405, "/api/kernels takes GET");
    const bool call = request.path == "/api/call", sample = request.path == "/api/sample";
    if (!call && !sample)
        return ErrorReply(404, "nothing here is called " + Quoted(request.path) +
                                   " (the page is /, the interface /api/kernels, /api/call and /api/sample)");
    // Method, content type and body size are checked only for the two POST paths, in that order.
    // The content type is matched as a prefix, so "application/json; charset=utf-8" passes.
    if (request.method != "POST") return ErrorReply(405, request.path + " takes POST with a JSON body");
    if (Lower(request.contentType).rfind("application/json", 0) != 0)
        return ErrorReply(415, request.path + " takes Content-Type: application/json");
    if (request.body.size() > Limits::MaxBodyBytes)
        return ErrorReply(413, "a body is at most " + std::to_string(Limits::MaxBodyBytes) + " bytes");
    return call ? Call(request.body) : Sample(request.body);
}

} // namespace serve
