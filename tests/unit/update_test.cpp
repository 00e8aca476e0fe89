// The maker's release note and the check for a new version: the signature before anything else,
// the versions compared, at most one check a day in the background, the user's answers kept.
#include "core/CheckSchedule.h"
#include "core/VersionNumber.h"
#include "net/ReleaseManifest.h"
#include "net/UpdateCheck.h"
#include "net/UpdateState.h"
#include "support/Updates.h"

#include "LoopbackServer.h"
#include "ReleaseSigner.h"
#include "ScriptedDesktop.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::LoopbackServer;
using tolvane::test::ReleaseSigner;
using tolvane::test::ScriptedDesktop;
using Verdict = ManifestReading::Verdict;
using Outcome = UpdateCheck::Result::Outcome;

namespace {

QByteArray flipOneByte(QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

TEST(ReleaseManifest, OnlyASignedNoteOfThisProgramIsRead) {
    const ReleaseSigner maker;
    const ReleaseSigner stranger;
    const QByteArray payload = ReleaseSigner::payload("0.2.0", "修复了打印预览");
    const QByteArray good = maker.envelope(payload);
    const QByteArray signature = maker.sign(payload).toBase64();
    auto envelopeOf = [](const QByteArray& body, const QByteArray& sig) {
        return "{\"payload\":\"" + body.toBase64() + "\",\"signature\":\"" + sig + "\"}";
    };
    const QByteArray otherProduct =
        R"({"product":"other","version":"0.2.0","date":"2026-12-20","changes":""})";
    const QByteArray shortSha =
        R"({"product":"tolvane","version":"0.2.0","date":"2026-12-20","changes":"","windows":{"installer":"https://x.example/a.exe","sha256":"abcd"}})";
    const QByteArray badVersion =
        R"({"product":"tolvane","version":"v2","date":"2026-12-20","changes":""})";
    const struct {
        const char* name;
        QByteArray bytes;
        Verdict verdict;
    } cases[] = {
        {"good", good, Verdict::Good},
        {"signed by another key", stranger.envelope(payload), Verdict::BadSignature},
        {"one byte of the payload changed",
         envelopeOf(flipOneByte(payload, payload.indexOf("0.2.0")), signature),
         Verdict::BadSignature},
        {"one byte of the signature changed",
         envelopeOf(payload, flipOneByte(maker.sign(payload), 10).toBase64()),
         Verdict::BadSignature},
        {"the signature cut short", envelopeOf(payload, maker.sign(payload).left(63).toBase64()),
         Verdict::BadSignature},
        {"truncated", good.left(good.size() / 2), Verdict::NotEnvelope},
        {"1 MiB of garbage", QByteArray(1024 * 1024, '\x9c'), Verdict::TooLarge},
        {"empty", QByteArray(), Verdict::NotEnvelope},
        {"not base64", envelopeOf(payload, "!!" + signature.mid(2)), Verdict::NotEnvelope},
        {"payload as JSON, unsigned", payload, Verdict::NotEnvelope},
        {"signed, another product", maker.envelope(otherProduct), Verdict::BadPayload},
        {"signed, not JSON", maker.envelope("tolvane 0.2.0"), Verdict::BadPayload},
        {"signed, short checksum", maker.envelope(shortSha), Verdict::BadPayload},
        {"signed, no version", maker.envelope(badVersion), Verdict::BadPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ManifestReading reading = readReleaseManifest(c.bytes, maker.publicKeyPem());
        EXPECT_EQ(reading.verdict, c.verdict);
    }
    const ReleaseManifest manifest = readReleaseManifest(good, maker.publicKeyPem()).manifest;
    EXPECT_EQ(manifest.version.text(), QStringLiteral("0.2.0"));
    EXPECT_EQ(manifest.date, QDate(2026, 12, 20));
    EXPECT_EQ(manifest.changes, QStringLiteral("修复了打印预览"));
    EXPECT_EQ(manifest.linuxRepository, QUrl(QStringLiteral("http://127.0.0.1:18083/apt/")));
    EXPECT_EQ(manifest.windowsSha256, QByteArray(32, '\xaa'));
    // A key that is no Ed25519 public key verifies nothing.
    EXPECT_EQ(readReleaseManifest(good, "not a key").verdict, Verdict::BadSignature);
}

TEST(VersionNumber, ReleasesAndPreReleasesInOrder) {
    // Each comes before the next.
    const char* ordered[] = {
        "0.1.0",        "0.1.1",         "0.2.0-alpha", "0.2.0-alpha.1", "0.2.0-alpha.beta",
        "0.2.0-beta.2", "0.2.0-beta.11", "0.2.0-rc1",   "0.2.0",         "0.10.0",
        "1.0.0"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(std::string(ordered[i]) + " < " + ordered[i + 1]);
        const auto a = VersionNumber::parse(QString::fromLatin1(ordered[i]));
        const auto b = VersionNumber::parse(QString::fromLatin1(ordered[i + 1]));
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(*a < *b);
        EXPECT_FALSE(*b < *a);
        EXPECT_EQ(a->text(), QString::fromLatin1(ordered[i]));
    }
    EXPECT_TRUE(*VersionNumber::parse(QStringLiteral("1.2.3")) ==
                *VersionNumber::parse(QStringLiteral("1.2.3")));
    for (const char* refused : {"", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-a..b",
                                "1.2.3-ü", "1.2.-3", "9999999.0.0", " 1.2.3", "1.2.3 "}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(VersionNumber::parse(QString::fromUtf8(refused)));
    }
}

TEST(CheckSchedule, AtMostOnceADay) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    const struct {
        QDateTime last;
        bool due;
    } cases[] = {
        {QDateTime(), true},
        {now.addSecs(-60), false},
        {now.addSecs(-24 * 3600 + 1), false},
        {now.addSecs(-24 * 3600), true},
        {now.addDays(-30), true},
        {now.addDays(2), true}, // the clock was set back since
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(CheckSchedule::due(c.last, now), c.due);
    }
}

TEST(UpdateCheck, AnswersAgainstARealServer) {
    const ReleaseSigner maker;
    const ReleaseSigner stranger;
    LoopbackServer server;
    const QString address = UpdateCheck::manifestAddress(server.origin());
    const struct {
        const char* name;
        QByteArray body;
        int status;
        Outcome outcome;
        const char* reason;
    } cases[] = {
        {"newer", maker.envelope(ReleaseSigner::payload("0.2.0")), 200, Outcome::Newer, ""},
        {"equal", maker.envelope(ReleaseSigner::payload("0.1.0")), 200, Outcome::Current, ""},
        {"older", maker.envelope(ReleaseSigner::payload("0.0.9")), 200, Outcome::Current, ""},
        {"pre-release of the running one", maker.envelope(ReleaseSigner::payload("0.1.0-rc2")), 200,
         Outcome::Current, ""},
        {"pre-release of the next", maker.envelope(ReleaseSigner::payload("0.2.0-beta.1")), 200,
         Outcome::Newer, ""},
        {"another key", stranger.envelope(ReleaseSigner::payload("9.0.0")), 200, Outcome::Failed,
         "更新说明的签名无效"},
        {"too large", QByteArray(1024 * 1024, 'x'), 200, Outcome::Failed, "更新说明过大"},
        {"not a note", "<html>维护中</html>", 200, Outcome::Failed, "更新说明的格式不正确"},
        {"missing", "", 404, Outcome::Failed, "更新服务器应答状态 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer::Route route;
        route.status = c.status;
        route.body = c.body;
        route.contentType = "application/json";
        server.setRoute(QStringLiteral("/tolvane/release.json"), route);
        const UpdateCheck::Result result =
            UpdateCheck::run(address, QStringLiteral("0.1.0"), maker.publicKeyPem(), &fetchPage);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
    }
    // Nobody listening.
    const UpdateCheck::Result offline =
        UpdateCheck::run(QStringLiteral("http://127.0.0.1:1/tolvane/release.json"),
                         QStringLiteral("0.1.0"), maker.publicKeyPem(), &fetchPage);
    EXPECT_EQ(offline.reason, QStringLiteral("无法连接更新服务器"));
}

class UpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.folder = programFolder.path();
        desktop.configFolder = configFolder.path();
        settings.manifestAddress = UpdateCheck::manifestAddress(server.origin());
        settings.runningVersion = QStringLiteral("0.1.0");
        settings.publicKeyPem = maker.publicKeyPem();
        settings.clock = [this] { return now; };
    }

    void publish(const QByteArray& body) {
        LoopbackServer::Route route;
        route.body = body;
        server.setRoute(QStringLiteral("/tolvane/release.json"), route);
    }

    // Runs `start` and waits for the check it started, if it started one; whether it did.
    static bool waitForCheck(Updates& updates, const std::function<void()>& start) {
        QSignalSpy finished(&updates, &Updates::checkFinished);
        start();
        if (!updates.checking())
            return false;
        return finished.wait(15000);
    }

    int fetches() const {
        return static_cast<int>(server.requests().count(QStringLiteral("/tolvane/release.json")));
    }

    QTemporaryDir programFolder;
    QTemporaryDir configFolder;
    ScriptedDesktop desktop;
    ReleaseSigner maker;
    LoopbackServer server;
    Updates::Settings settings;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
};

TEST_F(UpdatesTest, BackgroundCheckOnceADayAndTheSkippedVersionStaysQuiet) {
    publish(maker.envelope(ReleaseSigner::payload("0.2.0", "新的打印预览")));
    Updates updates(desktop, settings);
    QSignalSpy announced(&updates, &Updates::announcedChanged);
    ASSERT_TRUE(waitForCheck(updates, [&] { updates.checkInBackground(); }));
    EXPECT_EQ(updates.announced(), QStringLiteral("0.2.0"));
    ASSERT_EQ(announced.size(), 1);

    // The same day, in this run or the next: no second fetch.
    now = now.addSecs(23 * 3600);
    EXPECT_FALSE(waitForCheck(updates, [&] { updates.checkInBackground(); }));
    Updates nextRun(desktop, settings);
    EXPECT_FALSE(waitForCheck(nextRun, [&] { nextRun.checkInBackground(); }));
    EXPECT_EQ(fetches(), 1);

    // The user skips the version: the notice goes, and the next day's check says nothing of it.
    desktop.updateAnswers.enqueue(UpdateChoice::Skip);
    updates.offer(nullptr);
    ASSERT_EQ(desktop.updates.size(), 1);
    EXPECT_EQ(desktop.updates[0].version, QStringLiteral("0.2.0"));
    EXPECT_EQ(desktop.updates[0].date, QStringLiteral("2026-12-20"));
    EXPECT_EQ(desktop.updates[0].changes, QStringLiteral("新的打印预览"));
    EXPECT_TRUE(updates.announced().isEmpty());
    now = now.addSecs(3600);
    Updates tomorrow(desktop, settings);
    ASSERT_TRUE(waitForCheck(tomorrow, [&] { tomorrow.checkInBackground(); }));
    EXPECT_EQ(fetches(), 2);
    EXPECT_TRUE(tomorrow.announced().isEmpty());

    // A version after the skipped one is announced again.
    publish(maker.envelope(ReleaseSigner::payload("0.2.1")));
    now = now.addDays(1);
    ASSERT_TRUE(waitForCheck(tomorrow, [&] { tomorrow.checkInBackground(); }));
    EXPECT_EQ(tomorrow.announced(), QStringLiteral("0.2.1"));
}

TEST_F(UpdatesTest, BadNotesShowNothingAtStartAndTheMenuSaysWhy) {
    const ReleaseSigner stranger;
    const QByteArray newer = ReleaseSigner::payload("0.2.0");
    QByteArray tampered = maker.envelope(newer);
    tampered.replace(newer.toBase64(), ReleaseSigner::payload("0.3.0").toBase64());
    const struct {
        const char* name;
        QByteArray body;
        const char* menuAnswer;
    } cases[] = {
        {"another key", stranger.envelope(newer), "无法检查更新：更新说明的签名无效"},
        {"tampered", tampered, "无法检查更新：更新说明的签名无效"},
        {"equal", maker.envelope(ReleaseSigner::payload("0.1.0")), "已是最新版本"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish(c.body);
        QFile::remove(
            QDir(configFolder.path()).filePath(QString::fromLatin1(UpdateState::FileName)));
        desktop.messages.clear();
        Updates updates(desktop, settings);
        ASSERT_TRUE(waitForCheck(updates, [&] { updates.checkInBackground(); }));
        EXPECT_TRUE(updates.announced().isEmpty());
        EXPECT_TRUE(desktop.messages.isEmpty());
        ASSERT_TRUE(waitForCheck(updates, [&] { updates.checkFromMenu(nullptr); }));
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].prompt, QString::fromUtf8(c.menuAnswer));
        EXPECT_EQ(desktop.messages[0].title, QStringLiteral("检查更新"));
    }

    // From the menu, a newer version is offered at once, the skipped one too.
    UpdateState(configFolder.path()).setSkippedVersion(QStringLiteral("0.2.0"));
    publish(maker.envelope(newer));
    desktop.updateAnswers.enqueue(UpdateChoice::Later);
    Updates updates(desktop, settings);
    ASSERT_TRUE(waitForCheck(updates, [&] { updates.checkFromMenu(nullptr); }));
    ASSERT_EQ(desktop.updates.size(), 1);
    EXPECT_EQ(updates.announced(), QStringLiteral("0.2.0")); // "以后再说" keeps the notice
}

TEST_F(UpdatesTest, AnAdministratorTurnsTheChecksOff) {
    publish(maker.envelope(ReleaseSigner::payload("0.2.0")));
    QFile off(QDir(programFolder.path()).filePath(QString::fromLatin1(UpdateSwitchFileName)));
    ASSERT_TRUE(off.open(QIODevice::WriteOnly));
    off.write("off\r\n");
    off.close();
    Updates updates(desktop, settings);
    EXPECT_FALSE(waitForCheck(updates, [&] { updates.checkInBackground(); }));
    EXPECT_FALSE(waitForCheck(updates, [&] { updates.checkFromMenu(nullptr); }));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].prompt, QStringLiteral("无法检查更新：管理员已关闭检查更新"));
    EXPECT_EQ(fetches(), 0);
}
