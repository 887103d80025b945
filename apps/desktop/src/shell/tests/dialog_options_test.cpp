/*
 * Feeds JSON shaped like the page's messages to read_dialog_options, and JSON text to
 * ScriptedAnswers::parse. Both give either a value or an error text, so a test settles which one
 * it holds before looking inside. A parsed script is then drained with next(), and each call moves
 * it on by one answer, so the order of those checks matters.
 */
#include <gtest/gtest.h>

#include "tv_shell/dialog_options.hpp"

namespace {

using nlohmann::json;

TEST(DialogOptions, ReadsWhatThePageSends) {
    auto csv = shell::read_dialog_options(json::parse(
        R"({"options":{"multiple":false,"filters":[{"name":"CSV","extensions":["csv"]}]}})"));
    ASSERT_TRUE(csv) << csv.error();
    EXPECT_FALSE(csv->directory);
    ASSERT_EQ(csv->filters.size(), 1u);
    EXPECT_EQ(csv->filters[0].name, "CSV");
    EXPECT_EQ(csv->filters[0].extensions, std::vector<std::string>{"csv"});

    auto folder = shell::read_dialog_options(json::parse(R"({"options":{"directory":true}})"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->directory);

    auto save = shell::read_dialog_options(json::parse(
        R"({"options":{"defaultPath":"INV-0001.pdf","filters":[{"name":"PDF","extensions":["pdf"]}]}})"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->default_path, "INV-0001.pdf");

    // Leaving out "options" altogether is no error and gives an empty filter list, whereas a
    // present value of the wrong type is refused.
    auto none = shell::read_dialog_options(json::object());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->filters.empty());
}

TEST(DialogOptions, RefusesOptionsOfTheWrongShape) {
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {R"({"options":"csv"})", "options must be an object"},
        {R"({"options":{"filters":{"name":"CSV"}}})", "filters must be a list"},
        {R"({"options":{"filters":[{"name":"CSV"}]}})",
         "a filter needs a name and a list of extensions"},
        {R"({"options":{"filters":[{"name":"CSV","extensions":[1]}]}})",
         "a filter's extensions must be texts"},
        {R"({"options":{"directory":"yes"}})", "directory must be true or false"},
        {R"({"options":{"defaultPath":5}})", "defaultPath must be a text"},
    };
    for (const auto& c : cases) {
        const auto options = shell::read_dialog_options(json::parse(c.args));
        ASSERT_FALSE(options) << c.args;
        // The whole text is compared, prefix included, so a refusal for the wrong reason fails
        // too.
        EXPECT_EQ(options.error(), std::string("Invalid dialog options: ") + c.error) << c.args;
    }
}

TEST(ScriptedAnswers, HandsOutAnswersInOrderThenCancels) {
    auto script = shell::ScriptedAnswers::parse(R"(["/tmp/a.csv", null, ["/x", "/y"], true])");
    ASSERT_TRUE(script) << script.error();
    EXPECT_EQ(script->next(), "/tmp/a.csv");
    EXPECT_TRUE(script->next().is_null());
    EXPECT_EQ(script->next(), json::parse(R"(["/x","/y"])"));
    EXPECT_EQ(script->next(), true);
    // The fifth call on a list of four: a used-up script gives null, just as the scripted null did
    // at the second call.
    EXPECT_TRUE(script->next().is_null());
}

TEST(ScriptedAnswers, RefusesAScriptThatIsNoListOfAnswers) {
    // The empty text is no JSON, the next two are JSON but no list, and the rest are lists holding
    // a wrong element. In the last, "/a" is fine but the 2 beside it refuses the whole script.
    for (const char* text : {"", "{}", R"("/tmp/a")", "[1]", R"([{}])", R"([["/a", 2]])"})
        EXPECT_FALSE(shell::ScriptedAnswers::parse(text)) << text;
}

}  // namespace
