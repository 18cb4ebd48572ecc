// The sign-in API client against a mock of the platform. Runs inside tests/harness/sandbox,
// where the platform's host resolves to 127.0.0.1 and the sandbox's test CA is trusted.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "signin_client.h"

// POSIX leaves this declaration to the program; passing it on gives the mock server the test's own
// environment.
extern char** environ;

namespace vumak::signin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Set by main before the tests run and read when the suite starts its server.
std::string server_script;

// One mock server process serves the whole suite, and the tests talk to it through files in dir_:
// behaviour.json sets its answers, requests.jsonl lists what it received, and ready shows that it
// is up. The static members live as long as the suite, while client_ is made anew for each test,
// so no connection state passes from one test to the next.
class SigninApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the XXXXXX, so it needs a mutable buffer and not a
    // temporary.
    std::string templ = (fs::path(std::getenv("VUMAK_SANDBOX")) / "mock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    const std::vector<std::string> args = {"/usr/bin/python3", server_script, "--dir", dir_.string(),
                                           "--cert", std::getenv("VUMAK_TEST_CERT"), "--key",
                                           std::getenv("VUMAK_TEST_KEY")};
    // These pointers borrow the strings in args, which must stay alive and unchanged until
    // posix_spawn has returned. The list ends with a null pointer, as exec-style calls require.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&server_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Polls at most 300 times with 50 ms between, so a server that never comes up fails the suite
    // after about 15 s instead of hanging it.
    for (int i = 0; i < 300 && !fs::exists(dir_ / "ready"); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(dir_ / "ready")) << "the mock server did not start";
  }

  static void TearDownTestSuite() {
    // server_ stays -1 when nothing was started. The guard matters because kill with pid -1
    // signals every process the user may signal. Waiting afterwards reaps the child.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
      server_ = -1;
    }
  }

  // Tests count requests from zero, but answers set by earlier tests stay in table_, so a test
  // must set the paths it relies on.
  void SetUp() override { clear_requests(); }

  // What the server answers on `path` from now on.
  static void answer(const std::string& path, const json& behaviour) {
    // The whole table is written each time, so setting one path keeps the answers of the others.
    table_[path] = behaviour;
    const fs::path tmp = dir_ / "behaviour.tmp";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the rename. The rename replaces the old file in one step, and the server can never read a
    // half-written table.
    std::ofstream(tmp) << table_.dump();
    fs::rename(tmp, dir_ / "behaviour.json");
  }

  static void clear_requests() {
    // The error_code overload keeps a failed removal from throwing out of SetUp.
    std::error_code ec;
    fs::remove(dir_ / "requests.jsonl", ec);
  }

  // Requests in the order the server logged them, one JSON value per line. A missing file yields
  // an empty list, which is how a test sees that nothing was sent.
  static std::vector<json> requests() {
    std::vector<json> out;
    std::ifstream in(dir_ / "requests.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  // Sent names are lowered before the comparison, so the name passed in must already be lower
  // case. An absent header gives nullopt, and a header sent twice fails the test.
  static std::optional<std::string> header(const json& request, const std::string& name) {
    std::optional<std::string> found;
    for (const auto& pair : request["headers"]) {
      std::string key = pair[0];
      for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == name) {
        EXPECT_FALSE(found) << "header " << name << " sent twice";
        found = pair[1].get<std::string>();
      }
    }
    return found;
  }

  static json reply(int status, const std::string& body) { return {{"status", status}, {"body", body}}; }

  SigninClient client_ = signin_client();

  static inline fs::path dir_;
  static inline pid_t server_ = -1;
  static inline json table_ = json::object();
};

const std::string refresh_path = "/api/auth/refresh";
const std::string ticket_path = "/api/sso/ticket";
const std::string session_path = "/api/sso/client-session";
const std::string logout_path = "/api/auth/logout";

// A status outside 200 to 299 decides the result alone, even with a good body: 401 and 403 are
// Refused, the others here Unavailable. Within that range an unusable body is BadReply. 199 and
// 300 sit just outside the two ends. White space around the JSON is accepted, while a byte order
// mark or trailing text is not.
TEST_F(SigninApi, StatusAndBodyMapping) {
  const std::string good = R"({"token":"acc","refreshToken":"ref"})";
  const struct {
    json behaviour;
    std::optional<NetError> error;
  } cases[] = {
      {reply(200, good), std::nullopt},
      {reply(201, " \n" + good + "\t\r\n"), std::nullopt},
      {reply(200, R"({"token":"","refreshToken":"","other":[1]})"), std::nullopt},
      {reply(401, good), NetError::Refused},
      {reply(403, good), NetError::Refused},
      {reply(404, good), NetError::Unavailable},
      {reply(500, good), NetError::Unavailable},
      {reply(199, good), NetError::Unavailable},
      {reply(300, good), NetError::Unavailable},
      {reply(204, ""), NetError::BadReply},
      {reply(200, ""), NetError::BadReply},
      {reply(200, "[" + good + "]"), NetError::BadReply},
      {reply(200, "not json"), NetError::BadReply},
      {reply(200, good + " x"), NetError::BadReply},
      {reply(200, "\xEF\xBB\xBF" + good), NetError::BadReply},
      {reply(200, R"({"token":1,"refreshToken":"ref"})"), NetError::BadReply},
      {reply(200, R"({"token":"acc"})"), NetError::BadReply},
      {reply(200, R"({"refreshToken":"ref"})"), NetError::BadReply},
      {reply(200, R"({"token":"acc","refreshToken":null})"), NetError::BadReply},
  };
  for (const auto& c : cases) {
    answer(refresh_path, c.behaviour);
    const auto result = refresh_tokens(client_, "abcdefghijklmnop");
    if (c.error) {
      ASSERT_FALSE(result) << c.behaviour.dump();
      EXPECT_EQ(result.error(), *c.error) << c.behaviour.dump();
    } else {
      ASSERT_TRUE(result) << c.behaviour.dump() << " gave " << code_word(result.error());
    }
  }
  // The table checks success or failure only; this call checks that the two tokens land in the
  // right fields.
  answer(refresh_path, reply(200, good));
  const auto tokens = refresh_tokens(client_, "abcdefghijklmnop");
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->token, "acc");
  EXPECT_EQ(tokens->refresh_token, "ref");
}

TEST_F(SigninApi, RequestsAreExact) {
  answer(refresh_path, reply(200, R"({"token":"a","refreshToken":"b"})"));
  answer(ticket_path, reply(200, R"({"ticket":"0123456789abcdef"})"));
  answer(session_path, reply(200, R"({"user":{"id":"u1"},"token":"a","refreshToken":"b"})"));
  answer(logout_path, reply(200, "{}"));
  // Makes the first request body longer than 4096 bytes; the loop below also checks that such a
  // body brings no Expect header.
  const std::string long_token(4096, 'T');
  ASSERT_TRUE(refresh_tokens(client_, "ab/+=~" + long_token));
  ASSERT_TRUE(mint_ticket(client_, "acc.DEF-_~+/=  x"));
  ASSERT_TRUE(exchange_ticket(client_, "tic\"ket\\/\xC3\xA9"));
  logout_everywhere(client_, "refresh-token");

  const auto got = requests();
  // This must stop the test on a mismatch, because the loop uses the same index for expected.
  ASSERT_EQ(got.size(), 4u);
  // Bodies are compared as text and not as parsed JSON, so key order and escaping count:
  // everywhere comes before refreshToken, the quote and the backslash are escaped, and the slash
  // and the two UTF-8 bytes go out as they are. Only the ticket request carries an Authorization
  // header.
  const struct {
    std::string path, body;
    std::optional<std::string> authorization;
  } expected[] = {
      {refresh_path, R"({"refreshToken":"ab/+=~)" + long_token + R"("})", std::nullopt},
      {ticket_path, R"({"panel":"xelo-desktop"})", "Bearer acc.DEF-_~+/=  x"},
      {session_path, "{\"ticket\":\"tic\\\"ket\\\\/\xC3\xA9\"}", std::nullopt},
      {logout_path, R"({"everywhere":true,"refreshToken":"refresh-token"})", std::nullopt},
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    const json& r = got[i];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], expected[i].path);
    EXPECT_EQ(r["body"], expected[i].body);
    EXPECT_EQ(header(r, "authorization"), expected[i].authorization) << expected[i].path;
    EXPECT_EQ(header(r, "user-agent"), "VumakDesktop-Signin/0.1.0");
    EXPECT_EQ(header(r, "accept"), "*/*");
    EXPECT_EQ(header(r, "content-type"), "application/json");
    EXPECT_EQ(header(r, "host"), "app.vumak.example");
    EXPECT_EQ(header(r, "expect"), std::nullopt);
  }
}

TEST_F(SigninApi, TicketLength) {
  // The shortest ticket accepted here has 16 characters; the one with 15 is a BadReply. A 16-digit
  // number fails too, since the value must be a string. Longer tickets come back whole.
  const struct {
    std::string body;
    std::optional<std::string> ticket;
  } cases[] = {
      {R"({"ticket":"0123456789abcdef"})", "0123456789abcdef"},
      {R"({"ticket":"0123456789abcde"})", std::nullopt},
      {R"({"ticket":""})", std::nullopt},
      {R"({"ticket":1234567890123456})", std::nullopt},
      {R"({"ticket":"0123456789abcdef0123","extra":true})", "0123456789abcdef0123"},
  };
  for (const auto& c : cases) {
    answer(ticket_path, reply(200, c.body));
    const auto ticket = mint_ticket(client_, "access");
    if (c.ticket) {
      ASSERT_TRUE(ticket) << c.body;
      EXPECT_EQ(*ticket, *c.ticket);
    } else {
      ASSERT_FALSE(ticket) << c.body;
      EXPECT_EQ(ticket.error(), NetError::BadReply) << c.body;
    }
  }
}

TEST_F(SigninApi, ClientSessionFields) {
  // The id must be a non-empty string inside a user object, and both tokens must be present,
  // though an empty refreshToken passes at this level.
  const struct {
    std::string body;
    bool ok;
  } cases[] = {
      {R"({"user":{"id":"u-1","name":"x"},"token":"acc","refreshToken":"ref"})", true},
      {R"({"user":{"id":"u-1"},"token":"acc","refreshToken":""})", true},  // the record rules reject it later
      {R"({"user":{"id":7},"token":"acc","refreshToken":"ref"})", false},
      {R"({"user":{"id":""},"token":"acc","refreshToken":"ref"})", false},
      {R"({"user":{},"token":"acc","refreshToken":"ref"})", false},
      {R"({"user":"u-1","token":"acc","refreshToken":"ref"})", false},
      {R"({"id":"u-1","token":"acc","refreshToken":"ref"})", false},
      {R"({"user":{"id":"u-1"},"refreshToken":"ref"})", false},
      {R"({"user":{"id":"u-1"},"token":"acc"})", false},
  };
  for (const auto& c : cases) {
    answer(session_path, reply(200, c.body));
    const auto session = exchange_ticket(client_, "0123456789abcdef");
    EXPECT_EQ(session.has_value(), c.ok) << c.body;
    // EXPECT_EQ does not stop the test, so a row that wrongly succeeded gets here with a value,
    // and error() must not be read then.
    if (!c.ok && !session) {
      EXPECT_EQ(session.error(), NetError::BadReply) << c.body;
    }
  }
  answer(session_path, reply(200, R"({"user":{"id":"u-1"},"token":"acc","refreshToken":"ref"})"));
  const auto session = exchange_ticket(client_, "0123456789abcdef");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "u-1");
  EXPECT_EQ(session->token, "acc");
  EXPECT_EQ(session->refresh_token, "ref");
}

TEST_F(SigninApi, RequestsThatCannotBeFormedAreNeverSent) {
  answer(ticket_path, reply(200, R"({"ticket":"0123456789abcdef"})"));
  // Line breaks, NUL and DEL cannot go into a header value. The NUL case passes its length, 7,
  // because a plain literal would end after abc. The server has a good ticket ready, so an
  // Unavailable here comes from the client and not from the reply.
  const std::vector<std::string> tokens = {"abc\ndef", "abc\rdef", std::string("abc\0def", 7), "abc\x7F", "abc\n"};
  for (const std::string& token : tokens) {
    const auto ticket = mint_ticket(client_, token);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), NetError::Unavailable);
  }
  answer(refresh_path, reply(200, R"({"token":"a","refreshToken":"b"})"));
  EXPECT_EQ(refresh_tokens(client_, "\xFF\xFE").error(), NetError::Unavailable);  // not UTF-8: no JSON body
  // None of the six calls above, five with bad access tokens and one with a bad refresh token,
  // reached the server.
  EXPECT_TRUE(requests().empty());

  ASSERT_TRUE(mint_ticket(client_, "a\tb"));  // a tab is allowed in a header
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(header(requests()[0], "authorization"), "Bearer a\tb");
}

TEST_F(SigninApi, RedirectIsNotFollowed) {
  answer(ticket_path, {{"status", 302}, {"headers", {{"Location", "/api/sso/elsewhere"}}}, {"body", ""}});
  // The redirect target would hand out a valid ticket, so following it would turn the expected
  // failure into a success. The request list then confirms that the second path was not asked for.
  answer("/api/sso/elsewhere", reply(200, R"({"ticket":"0123456789abcdef"})"));
  const auto ticket = mint_ticket(client_, "access");
  ASSERT_FALSE(ticket);
  EXPECT_EQ(ticket.error(), NetError::Unavailable);
  const auto got = requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["path"], ticket_path);
}

TEST_F(SigninApi, LogoutIgnoresEveryOutcomeAndDropsTheBody) {
  for (const int status : {200, 204, 401, 500}) {
    answer(logout_path, reply(status, "{}"));
    logout_everywhere(client_, "refresh-token");
  }
  // A body that would take 20 s is not waited for.
  answer(logout_path, {{"status", 200}, {"body", std::string(40, ' ')}, {"trickle", 0.5}});
  const auto start = std::chrono::steady_clock::now();
  logout_everywhere(client_, "refresh-token");
  // The bound lies under the roughly 8 s that a silent server costs, so neither reading the body
  // to its end nor running into that time limit would pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // Four requests from the loop and one for the slow body: ignoring the outcome also means not
  // repeating the call.
  EXPECT_EQ(requests().size(), 5u);
  // The client is still good for the next call.
  answer(refresh_path, reply(200, R"({"token":"a","refreshToken":"b"})"));
  EXPECT_TRUE(refresh_tokens(client_, "abcdefghijklmnop"));
}

TEST_F(SigninApi, AnEarlierReplyCannotEndALaterCall) {
  answer(refresh_path, reply(200, R"({"token":"a","refreshToken":"b"})"));
  // Both calls share client_, and the first reply is still unread when the second post starts.
  // That post ends the first transfer, so reading the first reply late must give BadReply and must
  // not disturb or finish the second.
  auto first = client_.post(refresh_path, R"({"refreshToken":"abcdefghijklmnop"})");
  ASSERT_TRUE(first);
  auto second = client_.post(refresh_path, R"({"refreshToken":"abcdefghijklmnop"})");
  ASSERT_TRUE(second);
  EXPECT_EQ(read_json_reply(std::move(*first)).error(), NetError::BadReply);  // its transfer was ended
  const auto value = read_json_reply(std::move(*second));
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["token"], "a");
}

TEST_F(SigninApi, TimeoutSilentServerCostsAboutEightSeconds) {
  answer(refresh_path, {{"silent", true}});
  const auto start = std::chrono::steady_clock::now();
  const auto result = refresh_tokens(client_, "abcdefghijklmnop");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), NetError::Unavailable);
  // The lower bound shows that the client really waited; the upper one leaves room for a slow
  // machine but not for a second attempt of the same length.
  EXPECT_GE(took, 7s);
  EXPECT_LE(took, 12s);
  // One request in the log: a timeout is not retried.
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(SigninApi, TimeoutSlowBodyIsABadReply) {
  // The head comes at once; the body would take 20 s.
  answer(refresh_path, {{"status", 200}, {"body", R"({"token":"a","refreshToken":"b"}        )"}, {"trickle", 0.5}});
  // The text has 40 characters, 32 of JSON and 8 spaces, at half a second each. Even the closing
  // brace would take 16 s, past the limit of about 8 s. Since the head had arrived, the error is
  // BadReply and not the Unavailable of a silent server.
  const auto start = std::chrono::steady_clock::now();
  const auto result = refresh_tokens(client_, "abcdefghijklmnop");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), NetError::BadReply);
  EXPECT_GE(took, 7s);
  EXPECT_LE(took, 12s);

  // A body that trickles in within the time is read.
  answer(refresh_path, {{"status", 200}, {"body", R"({"token":"a","refreshToken":"b"})"}, {"trickle", 0.05}});
  // 32 characters at 0.05 s take about 1.6 s, well within the limit.
  EXPECT_TRUE(refresh_tokens(client_, "abcdefghijklmnop"));
}

}  // namespace
}  // namespace vumak::signin

// InitGoogleTest comes first because it removes its own flags from argv, which leaves the server
// script as argument 1.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The fixture passes these three variables straight into paths and strings, which must not be
  // built from a null pointer, so they are checked before any test runs.
  if (std::getenv("VUMAK_SANDBOX") == nullptr || std::getenv("VUMAK_TEST_CERT") == nullptr ||
      std::getenv("VUMAK_TEST_KEY") == nullptr) {
    std::fprintf(stderr, "SKIP: run through tests/harness/sandbox\n");
    return 77;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MOCK_SERVER_SCRIPT [gtest flags]\n", argv[0]);
    return 2;
  }
  vumak::signin::server_script = argv[1];
  // The sandbox has no proxy; one from the environment would only get in the way.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  return RUN_ALL_TESTS();
}
