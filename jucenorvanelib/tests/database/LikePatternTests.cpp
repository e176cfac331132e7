// The browser's own LIKE, which tests the rows it holds, against the
// library's: every text with every pattern, ASCII and not, well-formed and
// not.
#include "DatabaseTestSupport.h"

#include "PresetBrowser/LikePattern.h"

using namespace DbTest;

namespace {

// Puts each pair of text and pattern into one SELECT of bound LIKE terms, then asks MatchesLike
// the same questions in C++ and expects the same answers. The 27 texts and 35 patterns give 945
// columns and twice as many bound values. Columns are filled text by text and read back by
// position, so both loops must keep the same nesting. The final bounds keep the comparison from
// passing on one-sided answers.
TEST(LikePatternTest, GivesWhatTheLibrarysLikeGivesOnEveryPair)
{
    Database database((TestFolder() / "like.db3").string());
    ASSERT_TRUE(database.IsUsable());
    EXPECT_TRUE(ControllerSql::LibraryLikeAgrees(database));

    const std::vector<std::string> texts = {
        "",
        "a",
        "A",
        "abc",
        "ABC",
        "aXbXc",
        "abab",
        "aaa",
        "a%b",
        "a_b",
        "100% Wet",
        "Preset 12",
        "Don't",
        "\\",
        "\xC3\xA9",
        "\xC3\x89",
        "x\xC3\xA9y",
        "\xC3\x9F",
        "\xE2\x82\xAC 5",
        "\xF0\x9F\x8E\xB9 Keys",
        "\xC3",
        "\xC1\x81",
        "\x80",
        "a\xC3",
        "\xED\xA0\x80",
        "\xEF\xBF\xBE",
        "\xC3\xA9\xC3\xA9",
    };
    const std::vector<std::string> patterns = {
        "%",
        "%%",
        "_",
        "__",
        "%a%",
        "%A%",
        "a%",
        "%c",
        "a_c",
        "%_%",
        "%_b",
        "_%_",
        "a%%%c",
        "%b_b%",
        "%ab%ab%",
        "%a%a%a%a%",
        "%1%2",
        "%s 1_",
        "%\\%",
        "%'%",
        "A%B",
        "%\xC3\xA9%",
        "%\xC3\x89%",
        "_y",
        "x_Y",
        "%\xEF\xBF\xBD%",
        "\xEF\xBF\xBD",
        "%\xE2\x82\xAC%",
        "%\xC3%",
        "%\x80%",
        "_\xC3\xA9",
        "%% W%",
        "%keys",
        "%KEYS%",
        "",
    };
    std::string sql = "SELECT ";
    SqlValues values;
    for (const std::string& text : texts)
        for (const std::string& pattern : patterns) {
            // values is still empty for the first pair alone, so it must be tested before the two
            // values are added.
            sql += values.empty() ? "? LIKE ?" : ", ? LIKE ?";
            values.emplace_back(text);
            values.emplace_back(pattern);
        }
    std::vector<std::string> answers;
    ASSERT_EQ(database.ExecuteBound(sql, values, &Database::AppendAllValues, &answers), 0);
    // The loop below indexes answers without a check, so a short result has to end the test here.
    ASSERT_EQ(answers.size(), texts.size() * patterns.size());
    size_t matches = 0;
    for (size_t t = 0; t < texts.size(); ++t)
        for (size_t p = 0; p < patterns.size(); ++p) {
            // One text takes 35 answers in a row: text 1 with pattern 4 is answer 39.
            const bool expected = answers[t * patterns.size() + p] == "1";
            // c_str() ends at the first zero byte, so a text with one inside would reach the two
            // sides differently.
            EXPECT_EQ(ControllerSql::MatchesLike(texts[t].c_str(), patterns[p].c_str()), expected)
                << "'" << texts[t] << "' LIKE '" << patterns[p] << "'";
            matches += expected;
        }
    // Both outcomes are well represented.
    EXPECT_GT(matches, 150u);
    // With 945 pairs the matches have to lie between 151 and 644.
    EXPECT_LT(matches, texts.size() * patterns.size() - 300);
}

} // namespace
