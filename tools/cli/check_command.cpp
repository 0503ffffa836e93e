// kinema check [MODULE]: the digest corpus run through every kernel export and compared with the
// golden digests, one line per export and a final "N passed, M failed".

#include "support/digest/digest.h"
#include "support/recording_engine.h"
#include "tools/cli/canonical_golden_digests.inc"
#include "tools/cli/command.h"
#include "tools/cli/golden_digests.inc"
#include "tools/cli/kernel_catalog.h"
#include "tools/cli/value_text.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace cli
{

namespace
{

std::string CheckHelp()
{
    return std::string(
               "usage: kinema check [MODULE] [--nan-canonical] [--golden FILE] [--trace KERNEL]\n"
               "       kinema check [MODULE] [--nan-canonical] --write-golden FILE\n"
               "\n"
               "Conformance: runs the seeded digest corpus (20000 calls per export, special values,\n"
               "aborts included) through every kernel export of MODULE and compares each export's\n"
               "digest with the golden digests built into this tool, one line per export, then\n"
               "\"N passed, M failed\". Exits 0 only when every export matches.\n"
               "\n"
               "  --golden FILE        compare with FILE instead (lines: HASH NAME DIGEST; # comments)\n"
               "  --write-golden FILE  compare nothing; write MODULE's digests to FILE as a golden file.\n"
               "                       For a deliberate change of results only.\n"
               "  --trace KERNEL       also print KERNEL's running digest after each of its calls; run it\n"
               "                       on two modules and compare, to find the first call where they part\n"
               "  --nan-canonical      digest every NaN as one value, and compare with the built-in\n"
               "                       NaN-canonical golden digests: for a platform whose NaNs carry\n"
               "                       other sign or payload bits than x86's. Every result that is not\n"
               "                       NaN still counts bit for bit, and so does where NaN appears\n\n") +
           DefaultModuleHelp;
}

// One golden line, keyed in the map by its hash. The name is kept to report golden entries whose
// hash no export of the module has.
struct Golden
{
    std::string name;
    std::string digest;
};

// HASH NAME DIGEST per line; blank lines and # comments are skipped.
std::map<std::string, Golden> ParseGolden(const std::string& text, const std::string& source)
{
    std::map<std::string, Golden> golden;
    std::istringstream lines(text);
    std::string line;
    // number counts every line, skipped lines included, so an error names the file's real line.
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Dropping a trailing carriage return lets golden files with CRLF line ends parse the same
        // way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hash, name, digest, more;
        // Each extraction stops at whitespace. A line with a single field leaves name and digest
        // empty; a line with two fields leaves only digest empty. Both are refused below.
        fields >> hash >> name >> digest;
        // Only exactly 16 lowercase hex digits are accepted, which is the form HexDigest writes; a
        // digest in uppercase is refused.
        const bool hexDigest =
            digest.size() == 16 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
        // A successful read into more means the line has a fourth field, which is also refused.
        if (hash.empty() || digest.empty() || (fields >> more) || !hexDigest)
            throw UsageError(source + " line " + std::to_string(number) +
                             " is not HASH NAME DIGEST (16 hex digits)");
        // emplace fails for a hash already present, so a repeated hash is an error rather than a
        // silent override of the first entry.
        if (!golden.emplace(hash, Golden{name, digest}).second)
            throw UsageError(source + " line " + std::to_string(number) + " repeats " + hash);
    }
    return golden;
}

// The file is read in binary so that ParseGolden sees and strips any carriage returns itself.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError(path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes 16 zero-padded lowercase hex digits; for example, 255 becomes 00000000000000ff.
std::string HexDigest(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

int RunCheck(const std::vector<std::string>& arguments)
{
    // An empty string means the option was not given.
    std::string modulePath, goldenPath, writePath, traced;
    digest::NaNs nans = digest::NaNs::Exact;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // These options take the next argument as their value. The ternary picks which string
        // receives it, and giving an option twice keeps the later value.
        if (argument == "--golden" || argument == "--write-golden" || argument == "--trace")
        {
            // An option given as the last argument has no value to take.
            if (i + 1 == arguments.size())
                throw UsageError(argument + (argument == "--trace" ? " needs a KERNEL" : " needs a FILE"));
            (argument == "--golden"  ? goldenPath
             : argument == "--trace" ? traced
                                     : writePath) = arguments[++i];
        }
        else if (argument == "--nan-canonical")
            nans = digest::NaNs::Canonical;
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("unknown option " + argument + " (see kinema check --help)");
        else if (modulePath.empty())
            modulePath = argument;
        else
            throw UsageError("expected one MODULE, got " + modulePath + " and " + argument);
    }
    // With --golden the command compares; with --write-golden it compares nothing. They cannot
    // both be used.
    if (!goldenPath.empty() && !writePath.empty())
        throw UsageError("--golden and --write-golden exclude each other");
    // The traced name is checked before any module is loaded, so a typo fails at once.
    if (!traced.empty() && FindKernels(traced).empty())
        throw UsageError("--trace: no kernel is called '" + traced + "'");
    if (modulePath.empty()) modulePath = DefaultModule();
    // When writing, no golden digests are read. Otherwise the --golden file is used if given, or
    // else the built-in set that matches the NaN mode. A --golden file is digested in whichever
    // NaN mode was chosen.
    const std::map<std::string, Golden> golden =
        writePath.empty()
            ? (!goldenPath.empty() ? ParseGolden(ReadFile(goldenPath), goldenPath)
               : nans == digest::NaNs::Exact
                   ? ParseGolden(EmbeddedGoldenDigests, "the built-in golden digests")
                   : ParseGolden(EmbeddedCanonicalGoldenDigests, "the built-in NaN-canonical golden digests"))
            : std::map<std::string, Golden>{};

    // The golden digests fold in what the engine was handed (the safety checks, the vector
    // slerp's arguments), so the corpus runs on the recording engine, which records it: the file
    // is checked as the host library checks a Module, then started with the recording engine's functions.
    RequireRegularFile(modulePath);
    // The file must pass the host library's module check before it is read as a ModuleFile.
    kinema::host::CheckModuleFile(modulePath);
    const kinema::host::ModuleFile module(modulePath);
    // The module must be started with the recording engine before any export is digested, so the
    // digests include what the engine was handed.
    recording::StartRecording(module);
    int passed = 0, failed = 0;
    // The header depends on the NaN mode. Its lines start with #, so ParseGolden skips them when
    // the written file is read back.
    std::string written =
        nans == digest::NaNs::Exact
            ? "# Golden digests: one per kernel export, <hash> <name> <digest>, as kinema check "
              "--write-golden "
              "writes them.\n"
            : "# NaN-canonical golden digests (every NaN digested as one value), from the x86-64 module, as\n"
              "# kinema check --nan-canonical --write-golden writes them.\n";
    written +=
        "# Regenerate only for a deliberate change of results: scripts/compare-digests.sh --regenerate\n";
    // Each catalog entry gives one row, in catalog order. An export missing from the golden set
    // fails.
    for (const KernelEntry& entry : KernelCatalog())
    {
        // printCall stays empty unless this entry is the traced one.
        std::function<void(int, std::uint64_t)> printCall;
        // The trace matches by name or by hash. A name that two exports share traces both of them.
        if (traced == entry.name || traced == entry.hash)
            printCall = [&](int call, std::uint64_t running)
            { std::printf("  %s call %d %s\n", entry.hash, call, HexDigest(running).c_str()); };
        const std::string digest =
            HexDigest(digest::DigestOfExport(entry.tag, module.Get<void*>(entry.hash), nans, printCall));
        // The row holds the hash, the name padded to 32 columns and the digest. snprintf cuts off
        // anything past 127 characters.
        char row[128];
        std::snprintf(row, sizeof row, "%s %-32s %s", entry.hash, entry.name, digest.c_str());
        // In write mode each row is collected and printed, and passed and failed stay at zero.
        if (!writePath.empty())
        {
            written += std::string(row) + "\n";
            std::printf("%s\n", row);
            continue;
        }
        // An export passes only when its hash has a golden entry with the same digest.
        const auto expected = golden.find(entry.hash);
        if (expected != golden.end() && expected->second.digest == digest)
        {
            std::printf("pass  %s\n", row);
            ++passed;
        }
        else
        {
            // The temporary string behind c_str() lives until the end of the full expression, so
            // printf reads valid text.
            std::printf("FAIL  %s  %s\n", row,
                        expected == golden.end() ? "no golden digest"
                                                 : ("golden " + expected->second.digest).c_str());
            ++failed;
        }
    }
    // The file is written only after every export has been digested.
    if (!writePath.empty())
    {
        std::ofstream file(writePath, std::ios::binary);
        // Both the write and the flush are checked; a failure throws runtime_error, which gives
        // status 1.
        if (!(file << written) || !file.flush()) throw std::runtime_error(writePath + ": cannot be written");
        std::printf("wrote %s: %zu kernel exports\n", writePath.c_str(), KernelCatalog().size());
        return 0;
    }
    // Golden entries whose hash no catalog export has are extra failures. A stale golden file
    // therefore fails even when every export matches.
    for (const auto& [hash, entry] : golden)
        if (FindKernels(hash).empty())
        {
            std::printf("FAIL  %s %-32s %s  not an export of this module version\n", hash.c_str(),
                        entry.name.c_str(), entry.digest.c_str());
            ++failed;
        }
    std::printf("%d passed, %d failed\n", passed, failed);
    // The command exits 0 only with no failures, which includes the case of 0 passed and 0 failed.
    if (failed == 0) return 0;
    // Stdout is flushed first so the summary line appears before the stderr line.
    std::fflush(stdout);
    std::fprintf(stderr, "kinema check: %s differs from the golden digests in %d of %d exports\n",
                 modulePath.c_str(), failed, passed + failed);
    return 1;
}

} // namespace

extern const Command CheckCommand;
const Command CheckCommand = {"check", "conformance: every export's digest against the golden digests",
                              &CheckHelp, &RunCheck};

} // namespace cli
