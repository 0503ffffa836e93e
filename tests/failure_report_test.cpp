// Composition of failure messages: the parts no kernel can reach through its export (the
// append step's refusals and its capacity stop), tested on the module's own code compiled
// into the suite.

#include "core/failure_report.h"
#include "tests/test_support.h"

#include <climits>

namespace
{

TEST(FailureReport, NumbersAreWrittenInFull)
{
    const struct
    {
        std::int32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases)
    {
        char buffer[16] = "x=";
        kinema::AppendDecimal(buffer, sizeof buffer, c.value);
        EXPECT_EQ(std::string(buffer), std::string("x=") + c.text);
    }
}

TEST(FailureReport, AppendingStopsAtTheCapacity)
{
    char buffer[8] = {};
    kinema::AppendText(buffer, sizeof buffer, "Index ");
    kinema::AppendDecimal(buffer, sizeof buffer, -2147483648);
    EXPECT_EQ(std::string(buffer), "Index -") << "seven characters and the NUL";
}

TEST(FailureReport, AppendingRefusesNullTexts)
{
    char buffer[8] = {};
    EXPECT_TRUE(test::AbortsWith([&] { kinema::AppendText(nullptr, sizeof buffer, "text"); },
                                 "System.ArgumentNullException", "destination"));
    EXPECT_TRUE(test::AbortsWith([&] { kinema::AppendText(buffer, sizeof buffer, nullptr); },
                                 "System.ArgumentNullException", "source"));
}

} // namespace
