// The script manager against the in-process service: what each operation
// sends, the defaults of a listed script, the outcome of a test run, and its
// ownership.

#include <memory>
#include <string>

#include "OpenBackupApi/BackupClientException.h"
#include "OpenBackupApi/model/RecordConverters.h"
#include "OpenBackupApi/model/ScriptList.h"
#include "ServiceFixture.h"
#include "testsupport/ExpectThrows.h"

namespace BackupApi {
namespace {

// Every field gets a non-default value so that each one can be told apart on the wire, and the
// content comes from the name: Script(3, "pre") gives content "echo pre".
ScriptInfo Script(int id, const std::string& name) {
    ScriptInfo script;
    script.id = id;
    script.name = name;
    script.credentials = "DOMAIN\\runner:pa55";
    script.timeout = 90;
    script.failSessionOnError = true;
    script.content = "echo " + name;
    return script;
}

// The reply's script id is fixed at 99 whatever id the test asked for; only the code, message and
// output vary between cases.
BackupMessages::TestScriptResponse TestReply(int code, const std::string& message, const std::string& output) {
    BackupMessages::TestScriptResponse reply;
    reply.set_script_id(99);
    reply.set_error_code(code);
    reply.set_error_message(message);
    reply.set_output(output);
    return reply;
}

class ScriptListTest : public modeltest::ServiceFixture {
protected:
    // Dereferences the client's manager directly; the first test checks that the pointer stays the
    // same across calls.
    ScriptList& Scripts() { return *client->GetScripts(); }
};

// Asking twice gives the same manager, and making it sends no call to the service.
TEST_F(ScriptListTest, TheClientMakesOneManagerAndSendsNothingForIt) {
    ScriptList* first = client->GetScripts();
    EXPECT_EQ(first, client->GetScripts());
    EXPECT_TRUE(Service().Calls().empty());
}

TEST_F(ScriptListTest, AddSendsTheWholeRecordAndReturnsTheServicesId) {
    BackupMessages::AddScriptResponse reply;
    reply.set_script_id(17);
    // Only the first Add's return value is checked; the second Add is there for the request it
    // sends.
    Service().Reply("AddScript", reply);
    const ScriptInfo script = Script(3, "pre");
    EXPECT_EQ(17, Scripts().Add(script));
    // Add takes the record as const and writes nothing back, so the local id stays 3 while Add
    // returns the service's 17.
    EXPECT_EQ(3, script.id);

    // Optional fields travel even with their default values.
    ScriptInfo plain;
    plain.name = "plain";
    Scripts().Add(plain);

    // The requests are read as the service decoded them, so has_ reflects what was actually
    // serialized.
    const auto added = RequestsOf<BackupMessages::AddScriptRequest>("AddScript");
    ASSERT_EQ(2u, added.size());
    const BackupData::Script& sent = added[0].script();
    EXPECT_EQ(3, sent.id());
    EXPECT_EQ("pre", sent.name());
    EXPECT_EQ("echo pre", sent.content());
    EXPECT_EQ("DOMAIN\\runner:pa55", sent.credentials());
    EXPECT_EQ(90, sent.timeout());
    EXPECT_TRUE(sent.fail_session_on_error());
    const BackupData::Script& defaults = added[1].script();
    // A protobuf optional field reports has_ only when it was set, so this shows that defaults are
    // sent explicitly rather than left out.
    EXPECT_TRUE(defaults.has_id() && defaults.has_content() && defaults.has_credentials() && defaults.has_timeout() &&
                defaults.has_fail_session_on_error());
    // No log line may contain the credential's password text.
    EXPECT_FALSE(logger.AnyContains("pa55"));
}

TEST_F(ScriptListTest, ModifyAndRemoveNameTheScriptById) {
    Scripts().Modify(Script(8, "post"));
    // A negative id is passed on as it is.
    Scripts().Remove(-5);
    const auto modified = OnlyRequestOf<BackupMessages::ModifyScriptRequest>("ModifyScript");
    EXPECT_EQ(8, modified.script().id());
    EXPECT_EQ("post", modified.script().name());
    // IsInitialized means every required field of the sent script message was set.
    EXPECT_TRUE(modified.script().IsInitialized());
    EXPECT_EQ(-5, OnlyRequestOf<BackupMessages::RemoveScriptRequest>("RemoveScript").script_id());
}

TEST_F(ScriptListTest, EnumerateGivesDefaultsForAbsentOptionalFields) {
    BackupMessages::EnumerateScriptsResponse reply;
    BackupData::Script* bare = reply.add_script();
    bare->set_id(1);
    bare->set_name("bare");
    bare->set_content("dir");
    // The second entry is filled from a full record, so it carries every field.
    ToMessage(Script(2, "full"), reply.add_script());
    Service().Reply("EnumerateScripts", reply);

    std::unique_ptr<ScriptEnumerator> scripts = Scripts().Enumerate();
    // The record starts out non-default so the test can show that Next overwrites every field, and
    // resets the ones absent from the message rather than keeping the earlier values.
    ScriptInfo script = Script(0, "before");
    ASSERT_TRUE(scripts->Next(script));
    EXPECT_EQ(1, script.id);
    EXPECT_EQ("bare", script.name);
    EXPECT_EQ("dir", script.content);
    EXPECT_EQ("", script.credentials);
    EXPECT_EQ(0, script.timeout);
    EXPECT_FALSE(script.failSessionOnError);
    ASSERT_TRUE(scripts->Next(script));
    EXPECT_EQ("full", script.name);
    EXPECT_EQ(90, script.timeout);
    // After the last record Next returns false and leaves the record holding the last one yielded.
    EXPECT_FALSE(scripts->Next(script));
    EXPECT_EQ("full", script.name);
}

TEST_F(ScriptListTest, TestScriptThrowsANonZeroCodeWithTheMessageUntouched) {
    struct Case {
        const char* name;
        int code;
        const char* message;
    };
    // The cases cover a positive code, a negative code and an empty message; the message, trailing
    // CR LF included, must reach the exception unchanged.
    const Case failures[] = {
        {"Positive", 5, "Access is denied.\r\n"},
        {"Negative", -1, "timed out"},
        {"EmptyMessage", 7, ""},
    };
    for (const Case& c : failures) {
        // Each pass scripts a fresh reply that carries partial output, which the client must not
        // copy into the caller's text on failure.
        Service().Reply("TestScript", TestReply(c.code, c.message, "partial output"));
        std::string output = "before";
        testsupport::ExpectThrows<BackupClientException>([&] { Scripts().TestScript(4, output); }, c.code, c.message,
                                                         c.name);
        EXPECT_EQ("before", output) << c.name;
    }
    // A failing test run is reported only through the exception, with no warning logged.
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
    for (const auto& request : RequestsOf<BackupMessages::TestScriptRequest>("TestScript")) {
        EXPECT_EQ(4, request.script_id());
    }
}

TEST_F(ScriptListTest, TestScriptWithCodeZeroIsASuccessWhateverTheMessage) {
    // Code zero counts as success even with a non-empty message, and the reply's output replaces
    // the caller's text.
    Service().Reply("TestScript", TestReply(0, "warnings were written", "line 1\nline 2\n"));
    std::string output = "before";
    Scripts().TestScript(4, output);
    EXPECT_EQ("line 1\nline 2\n", output);
}

TEST_F(ScriptListTest, AFailedCallIsTheServicesErrorNotATestOutcome) {
    // Here the call itself fails, so the exception carries the service's code and message, and the
    // output argument is untouched.
    Service().Fail("TestScript", 601, 1, "no such script");
    std::string output = "before";
    testsupport::ExpectThrows<BackupClientException>([&] { Scripts().TestScript(4, output); }, 601, "no such script");
    EXPECT_EQ("before", output);
    // A reply without its output lacks a required field.
    BackupMessages::TestScriptResponse holed = TestReply(0, "", "x");
    holed.clear_output();
    Service().Reply("TestScript", holed);
    // A reply missing its required output surfaces as code 102 instead of an empty output.
    testsupport::ExpectThrows<BackupClientException>([&] { Scripts().TestScript(4, output); }, 102);
    EXPECT_EQ("before", output);
}

}  // namespace
}  // namespace BackupApi
