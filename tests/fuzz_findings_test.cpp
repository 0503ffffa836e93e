// One row per fault the fuzz targets found (fuzz/): the call that showed it and what the module
// must do instead. A row whose fault lives in code this suite's authors may not change names that
// file in openIn and is skipped, with the reason, until the fault is mended there.

#include "tests/paths_test_support.h"

#include <limits>

namespace
{

using pathtest::Float3;

struct FindingRow
{
    const char* label;
    const char* openIn; // nullptr once mended
    // A sampling kernel: count, bend, start, direction, end, points.
    decltype(&recording::Kernel<exports::SampleDirectedCurve>) kernel;
    std::int32_t count;
    std::int32_t viewLength; // the length field of a whole-range view over eight elements
    std::string report;      // the out-of-range message expected; empty: the call returns
    int elementsWritten;     // elements 0.. that change
};

const FindingRow Rows[] = {
    {"a whole-array view of length -2^31 admits no index: its last index is length - 1, not 2^31 - 1",
     nullptr, &recording::Kernel<exports::SampleDirectedCurveWholeArray>, 3,
     std::numeric_limits<std::int32_t>::min(), test::OutOfRange(0, std::numeric_limits<std::int32_t>::min()),
     0},
};

class FuzzFindings : public test::ModuleTest, public ::testing::WithParamInterface<FindingRow>
{
};

TEST_P(FuzzFindings, Row)
{
    const FindingRow& row = GetParam();
    if (row.openIn != nullptr) GTEST_SKIP() << "open, to be mended in " << row.openIn << ": " << row.label;
    const Float3 start{1, 2, 3}, direction{0, 1, 0}, end{5, 2, 3};
    const auto kernel = row.kernel();
    test::TestArray<Float3> points(8, pathtest::Untouched);
    kinema::ArrayView view = points.View();
    view.length = row.viewLength;
    const auto call = [&] { kernel(row.count, 0.5f, &start, &direction, &end, &view); };
    if (row.report.empty())
        call();
    else
        EXPECT_TRUE(test::AbortsWith(call, pathtest::IndexOutOfRangeType, row.report)) << row.label;
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(!test::SameBits3(pathtest::Untouched, points[i]), i < row.elementsWritten)
            << row.label << ": element " << i;
    EXPECT_TRUE(points.GuardsIntact()) << row.label;
}

INSTANTIATE_TEST_SUITE_P(Table, FuzzFindings, ::testing::ValuesIn(Rows));

} // namespace
