/*
 * Tests the HTML helpers on tables of inputs and the two pages by searching their text for parts
 * that must or must not occur. One machine record with markup in its fields is used for all pages,
 * so escaping is exercised wherever they show it. The jobs are made by fakeJob from given times,
 * which keeps the figures fixed.
 */
#include "report/ResultRecord.h"
#include "report/html/HtmlText.h"
#include "report/html/ResultPage.h"
#include "report/html/SweepPage.h"

#include "engine/tests/FakeRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Holds the five characters that HTML treats specially: both angle brackets, the ampersand and
// both quotes.
const std::string hostile = "<script>alert(1)</script> & \"quoted\" 'single'";
// Written out by hand, so that the expected text does not depend on the function under test.
const std::string hostileEscaped =
    "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot; &#39;single&#39;";

// The CPU model and the kernel carry markup because they are texts from outside the program; the
// other fields are plain.
platform::MachineInfo hostileMachine() {
    platform::MachineInfo machine;
    machine.cpuModel = hostile;
    machine.logicalProcessors = 16;
    machine.usableProcessors = 12;
    machine.memoryBytes = 34359738368;
    machine.kernel = "Linux <b>6.1</b>";
    machine.compiler = "g++ 12.2.0";
    machine.buildType = "Release";
    machine.programVersion = "1.0.0.1";
    machine.startTime = "2026-12-22T06:25:31Z";
    return machine;
}

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

TEST(HtmlText, EscapesAndFormats) {
    EXPECT_EQ(html::escaped(hostile), hostileEscaped);
    EXPECT_EQ(html::escaped("plain text, unicode \u00e9"), "plain text, unicode \u00e9");

    // Texts that are not plain digits, such as "inf" or an exponent form, must pass through
    // without commas.
    const struct {
        const char* digits;
        const char* grouped;
    } groups[] = {{"0", "0"},          {"999", "999"},        {"1000", "1,000"},
                  {"40320", "40,320"}, {"362880", "362,880"}, {"1234567", "1,234,567"},
                  {"inf", "inf"},      {"1.5e+30", "1.5e+30"}};
    for (const auto& row : groups)
        EXPECT_EQ(html::groupedDigits(row.digits), row.grouped) << row.digits;

    // Three significant digits. 999.6 would round to 1000, so it must move on to the next prefix
    // as 1.00 k.
    const struct {
        double value;
        const char* text;
    } si[] = {{0, "0"},          {1, "1.00"},         {999, "999"},
              {999.6, "1.00 k"}, {1234567, "1.23 M"}, {3.2e9, "3.20 G"},
              {0.5, "500 m"},    {-2500, "-2.50 k"},  {12.34e12, "12.3 T"},
              {HUGE_VAL, "inf"}};
    for (const auto& row : si)
        EXPECT_EQ(html::siNumber(row.value), row.text) << row.value;
}

// Puts markup into the saved label, the CPU model and the kernel, and checks that none of it
// reaches a page as markup.
TEST(HtmlPage, OutsideTextsAreEscapedAndTheOneScriptIsOurs) {
    const ResultRecord record =
        makeResultRecord(fakeJob(6, {3000, 4500, 3030}, {2, 1, 3}), 16, "720", hostileMachine());
    const std::string page =
        html::resultPage(record, {.savedId = 7, .label = hostile, .savedAt = "2026-12-22"});
    EXPECT_EQ(page.find(hostile), std::string::npos);
    EXPECT_EQ(page.find("<b>6.1</b>"), std::string::npos);
    EXPECT_NE(page.find("Linux &lt;b&gt;6.1&lt;/b&gt;"), std::string::npos);
    // The label in the title and the heading's note, the CPU in the machine table.
    EXPECT_GE(count(page, hostileEscaped), 3u);
    // Counts the tag without its closing bracket, so that a script with attributes would count as
    // well.
    EXPECT_EQ(count(page, "<script"), 1u);
    // The escaped label contains the word "alert" too, so this also needs the script to come after
    // the places where the label is shown.
    EXPECT_EQ(page.find("alert", page.find("<script>")), std::string::npos);

    SweepResult sweep;
    sweep.n = 6;
    sweep.permutations = "720";
    sweep.threadCounts = {1};
    // The row is one thread with a median of 3000 us, speedup and efficiency 1, and 720
    // permutations in 3 ms, which is 240000 per second.
    sweep.rows = {{1, 3000, 1, 1, 240000, {}}};
    const std::string sweepHtml = html::sweepPage(sweep, hostileMachine());
    EXPECT_EQ(sweepHtml.find(hostile), std::string::npos);
    EXPECT_NE(sweepHtml.find(hostileEscaped), std::string::npos);
}

TEST(HtmlPage, AResultShowsItsFiguresChartsAndTables) {
    ResultRecord record =
        makeResultRecord(fakeJob(6, {3000, 4500, 3030}, {2, 1, 3}), 16, "720", hostileMachine());
    // The interval is handed in rather than worked out from the runs, so its ends, 2900 and 4000,
    // need not be run times. The median of 3000, 3030 and 4500 is the 3.030 ms looked for below.
    const std::string page = html::resultPage(record, {.medianInterval = {{2900, 4000, 0.75}}});
    for (const char* part :
         {"<h1>Permutations of N = 6 on 3 threads</h1>", "Total Permutations: 720", "3.030 ms",
          "permutations per second", "<title>run 2: 4.500 ms",
          "<title>75% interval of the median: 2.900 to 4.000 ms</title>",
          "(too few runs for a 95% one)", "<th scope=\"col\">permutations/s</th>",
          "class=\"warning\"", "run time (ms)", "mean worker time (ms)"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(count(page, "<svg"), 2u);
    // As many closing as opening tags: a chart that is cut off would show here.
    EXPECT_EQ(count(page, "<svg"), count(page, "</svg>"));
}

TEST(HtmlPage, AHundredRunResultStaysUnder300KB) {
    std::vector<std::uint64_t> runs;
    // Spreads the runs between 1.00 and 1.05 seconds without a random source. The remainder
    // applies to the product: run 42 has r = 41, 41 * 1237 = 50717, which leaves 717 and gives
    // 1000717 us.
    for (std::uint64_t r = 0; r < 100; ++r)
        runs.push_back(1'000'000 + r * 1'237 % 50'000);
    // 64 workers of a 12! job: fairness bars and a wide workers table.
    const std::vector<std::uint64_t> shares(64, 1);
    const ResultRecord record =
        makeResultRecord(fakeJob(12, runs, shares), 64, "479001600", hostileMachine());
    const std::string page = html::resultPage(record, {.medianInterval = {{1e6, 1.02e6, 0.95}}});
    EXPECT_LT(page.size(), 300'000u);
    // Each run must keep its own mark with a title, so the size limit cannot be met by leaving
    // runs out.
    EXPECT_EQ(count(page, "<title>run "), 100u);
}

} // namespace
