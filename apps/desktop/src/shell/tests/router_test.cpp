/*
 * Drives a shell::Router with messages as the page sends them and checks what it replies and what
 * it hands on. Names starting with "plugin:" are checked against the capability and go to a
 * registered service at once; other commands go to the dispatch callback, and wait until
 * start_serving has been called. The fixture supplies a small dispatcher, service and job poster
 * that record their use, so a test sends messages and then reads replies, dispatched and posts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tv_shell/router.hpp"

namespace {

using commands::Reply;

config::Capability test_capability() {
    config::Capability capability;
    // All three are permitted, but only the first can succeed: the echo service declines
    // "unserved" and no service called "absent" is registered. That separates "not found" answers
    // from "not allowed by ACL" ones.
    for (const char* name : {"plugin:echo|say", "plugin:echo|unserved", "plugin:absent|thing"})
        capability.commands.push_back({name, "main", {}});
    return capability;
}

class EchoService final : public shell::Service {
  public:
    std::string_view name() const override { return "echo"; }
    bool serve(std::string_view command, const nlohmann::json& args,
               shell::Respond respond) override {
        // Declining without calling respond leaves the answer to the router, which reports the
        // command as not found.
        if (command != "say")
            return false;
        respond(shell::ok_reply(args));
        return true;
    }
};

struct RouterTest : testing::Test {
    // Declared before router because members are initialised in order and the router is built from
    // it.
    config::Capability capability = test_capability();
    std::vector<std::string> dispatched;
    int posts = 0;
    shell::Router router{capability, "main",
                         [this](commands::Call call) {
                             dispatched.push_back(call.name);
                             // Refuses without calling reply, so the router itself has to answer
                             // for this name.
                             if (call.name == "nope")
                                 return false;
                             // Answers from a worker thread, as the dispatcher may.
                             std::thread([call = std::move(call)] {
                                 // Echoes the payload as JSON text, which shows the tests what
                                 // arguments arrived. The join that follows means the reply is
                                 // recorded before the dispatcher returns, so replies needs no
                                 // lock.
                                 call.reply({true, std::get<nlohmann::json>(call.payload).dump()});
                             }).join();
                             return true;
                         },
                         nullptr,
                         [this](std::function<void()> job) {
                             // Runs the job at once on the calling thread; the count shows how
                             // many jobs the router posted.
                             ++posts;
                             job();
                         }};
    std::vector<Reply> replies;

    RouterTest() { router.add_service(std::make_unique<EchoService>()); }
    void send(std::string_view message) {
        router.handle(message, [this](Reply reply) { replies.push_back(std::move(reply)); });
    }
};

TEST_F(RouterTest, ProgramCommandsWaitForStartUpThenRunInOrder) {
    send(R"({"cmd":"bootstrap","args":{}})");
    send(R"({"cmd":"reference_data"})");
    EXPECT_TRUE(dispatched.empty());
    EXPECT_TRUE(replies.empty());
    router.start_serving();
    EXPECT_EQ(dispatched, (std::vector<std::string>{"bootstrap", "reference_data"}));
    ASSERT_EQ(replies.size(), 2u);
    // Missing arguments reach the dispatcher as an empty object.
    EXPECT_EQ(replies[1].text, "{}");
    EXPECT_EQ(posts, 2);
}

TEST_F(RouterTest, AnswersEachKindOfCall) {
    router.start_serving();
    const struct {
        const char* message;
        bool ok;
        const char* text;
    } cases[] = {
        {R"({"cmd":"get_business","args":{"business_id":3}})", true, R"({"business_id":3})"},
        {R"({"cmd":"nope","args":{}})", false, "Command nope not found"},
        {R"({"cmd":"plugin:echo|say","args":{"a":1}})", true, R"({"a":1})"},
        {R"({"cmd":"plugin:process|exit","args":{}})", false,
         "Command plugin:process|exit not allowed by ACL"},
        {R"({"cmd":"plugin:echo|unserved","args":{}})", false,
         "Command plugin:echo|unserved not found"},
        {R"({"cmd":"plugin:absent|thing","args":{}})", false,
         "Command plugin:absent|thing not found"},
        {R"({"cmd":"plugin:nobar","args":{}})", false, "Command plugin:nobar not allowed by ACL"},
        {R"(not json)", false, "The page sent a malformed command call"},
        {R"({"args":{}})", false, "The page sent a malformed command call"},
        {R"({"cmd":7})", false, "The page sent a malformed command call"},
    };
    // Nested this deep, a request once overflowed the stack of the window.
    const std::string deep = R"({"cmd":"set_app_setting","args":{"key":"k","value":)" +
                             std::string(100'000, '[') + std::string(100'000, ']') + "}}";
    replies.clear();
    const std::size_t before = dispatched.size();
    send(deep);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(replies[0].text, "JSON is nested too deeply");
    // The refusal happens before dispatch, so the record of dispatched commands must not have
    // grown.
    EXPECT_EQ(dispatched.size(), before);
    for (const auto& c : cases) {
        replies.clear();
        send(c.message);
        ASSERT_EQ(replies.size(), 1u) << c.message;
        EXPECT_EQ(replies[0].ok, c.ok) << c.message;
        EXPECT_EQ(replies[0].text, c.text) << c.message;
    }
}

TEST_F(RouterTest, ShellCommandsDoNotWaitForStartUp) {
    send(R"({"cmd":"plugin:echo|say","args":{}})");
    send(R"({"cmd":"plugin:process|exit"})");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_FALSE(replies[1].ok);
    EXPECT_TRUE(dispatched.empty());
}

TEST(OkReply, AFileNameThatIsNotUtf8IsReplacedNotFatal) {
    // The byte e9 followed by a dot is not valid UTF-8, and a strict JSON dump would throw on it.
    // It comes out as U+FFFD, the bytes ef bf bd, with the rest of the name intact.
    const auto reply = shell::ok_reply(nlohmann::json("/tmp/caf\xe9.csv"));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "\"/tmp/caf\xef\xbf\xbd.csv\"");
}

}  // namespace
