#include "history/HtmlPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// count results, newest first, saved an hour apart from 2026-01-01 on, over three machines and
// two N, each labelled.
std::vector<history::HistoryEntry> generatedEntries(int count) {
    std::vector<history::HistoryEntry> entries;
    for (int i = count; i >= 1; --i) {
        history::HistoryEntry entry;
        entry.id = i;
        const long hours = i;
        char savedAt[32];
        std::snprintf(savedAt, sizeof savedAt, "2026-%02ld-%02ldT%02ld:00:00Z",
                      1 + hours / 720 % 12, 1 + hours / 24 % 28, hours % 24);
        entry.savedAt = savedAt;
        entry.label = "run <" + std::to_string(i) + ">";
        entry.figures.n = i % 2 == 0 ? 12 : 13;
        entry.figures.threads = 8;
        entry.figures.runs = 10;
        entry.figures.medianUs = 1000.0 + i % 97;
        entry.figures.permutationsPerSecond = 4.0e8 + (i % 101) * 1e6;
        entry.figures.machine = {"CPU " + std::to_string(i % 3), 8, 1ull << 34, "Linux"};
        entries.push_back(std::move(entry));
    }
    return entries;
}

TEST(HistoryPage, TenThousandResultsStayUnder2MBAndSaySoWhereTheyAreThinned) {
    const auto entries = generatedEntries(10'000);
    const auto start = std::chrono::steady_clock::now();
    const std::string page = history::historyHtmlPage(entries, "/tmp/<history>.sqlite");
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("history page of 10,000 results: %zu bytes in %.1f ms\n", page.size(),
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(page.size(), 2'000'000u);
    EXPECT_NE(page.find("Summarised: the table lists the newest 1,000 results; the older 9,000"),
              std::string::npos);
    EXPECT_NE(page.find("Thinned: a line of more than 300 results"), std::string::npos);
    // The newest thousand in full, then one summary row per machine and N (six series).
    EXPECT_NE(page.find("run &lt;10000&gt;"), std::string::npos);
    EXPECT_NE(page.find("run &lt;9001&gt;"), std::string::npos);
    EXPECT_EQ(page.find("run &lt;9000&gt;"), std::string::npos);
    EXPECT_EQ(page.find("run <"), std::string::npos);
    EXPECT_NE(page.find("/tmp/&lt;history&gt;.sqlite"), std::string::npos);
    EXPECT_EQ(count(page, "><title>N = "), 6u); // a line per machine and N, without dots
}

TEST(HistoryPage, AFewResultsAreShownWhole) {
    const auto entries = generatedEntries(20);
    const std::string page = history::historyHtmlPage(entries, "h.sqlite", "N = 12");
    EXPECT_EQ(page.find("Summarised"), std::string::npos);
    EXPECT_EQ(page.find("Thinned"), std::string::npos);
    EXPECT_EQ(count(page, "<tr><td class=\"num\">"), 20u);
    EXPECT_NE(page.find("listed by N = 12"), std::string::npos);
    EXPECT_NE(page.find("<th scope=\"col\">permutations/s</th>"), std::string::npos);
    EXPECT_NE(page.find("permutations per second"), std::string::npos);
}

TEST(HistoryPage, IsoMoments) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } rows[] = {{"1970-01-01T00:00:00Z", 0.0},
                {"2000-03-01T00:00:00Z", 951868800.0},
                {"2026-12-22T06:25:31Z", 1797920731.0},
                {"2026-13-01T00:00:00Z", std::nullopt},
                {"yesterday", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(history::isoSeconds(row.text), row.seconds) << row.text;
}

TEST(ComparisonPage, ShowsTheChangeTheVerdictAndTheWarnings) {
    const auto side = [](const char* name, std::uint32_t n, std::vector<double> times) {
        history::ComparisonSide s;
        s.name = name;
        s.figures.n = n;
        s.figures.threads = 4;
        s.figures.runs = static_cast<std::uint32_t>(times.size());
        s.figures.runTimesUs = std::move(times);
        return s;
    };
    const history::Comparison slower = history::compareResults(
        side("1 \"<a>\"", 12, {1000, 1010, 990, 1005, 995, 1002, 998, 1001}),
        side("2", 13, {1200, 1210, 1190, 1205, 1195, 1202, 1198, 1201}));
    const std::string page =
        history::comparisonHtmlPage(slower, {.verdict = "failed: B is 20.0% slower"});
    for (const char* part :
         {"<b class=\"change\">+20.0%</b>", "p &lt; 0.001",
          "Verdict:</strong> failed: B is 20.0% slower",
          "Warning: the two differ in N: 12 against 13", "1 &quot;&lt;a&gt;&quot;",
          "<title>B run 8: 1.201 ms</title>", "run time (ms)"})
        EXPECT_NE(page.find(part), std::string::npos) << part;

    const history::Comparison same =
        history::compareResults(side("1", 12, {1000, 1010, 990}), side("2", 12, {1005, 995, 1001}));
    const std::string noise = history::comparisonHtmlPage(same);
    EXPECT_NE(noise.find("<b class=\"change\">~</b>"), std::string::npos);
    EXPECT_EQ(noise.find("Verdict"), std::string::npos);
    EXPECT_EQ(noise.find("class=\"warning"), std::string::npos);
}

} // namespace
