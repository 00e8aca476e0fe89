#include "client/SystemAddress.h"

#include <QDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(SystemAddress, LookupAnswerMustBeABareHostOrIpv4Address) {
    const struct {
        const char* answer;
        const char* accepted; // nullptr: refused
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"  erp.example.cn\r\n", "erp.example.cn"},
        {"localhost", "localhost"},
        {"服务器.中国", "服务器.中国"},
        {"", nullptr},
        {" \r\n", nullptr},
        {"网站不存在", nullptr},
        {"网页不存在-200", nullptr},
        {"<html><body>error</body></html>", nullptr},
        {"http://127.0.0.1", nullptr},
        {"127.0.0.1:2000", nullptr},
        {"127.0.0.1/W4", nullptr},
        {"two words.example", nullptr},
        {"999.1.1.1", nullptr},
        {"::1", nullptr},
        {"-bad.example", nullptr},
        {"a..example", nullptr},
        {"127.0.0.1\r\nextra", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto accepted = SystemAddress::acceptLookupAnswer(QString::fromUtf8(c.answer));
        if (c.accepted) {
            ASSERT_TRUE(accepted.has_value());
            EXPECT_EQ(*accepted, QString::fromUtf8(c.accepted));
        } else {
            EXPECT_FALSE(accepted.has_value()) << accepted->toStdString();
        }
    }
}

TEST(SystemAddress, TextsInAddressesArePercentEncoded) {
    EXPECT_EQ(SystemAddress::lookupAddress(QStringLiteral("http://127.0.0.1:18080"),
                                           QStringLiteral("a&b=c 中")),
              QStringLiteral("http://127.0.0.1:18080/union/lip.asp?z=a%26b%3Dc%20%E4%B8%AD"));
    EXPECT_EQ(SystemAddress::lookupAddress(QStringLiteral("http://v.example"), QString()),
              QStringLiteral("http://v.example/union/lip.asp?z="));

    // The fallback page gets the address back exactly, whatever it holds.
    const QString home = QStringLiteral("http:// 10.0.0.1:88&why=x#<b>中</b>:2000/W4/");
    const QUrl page =
        SystemAddress::fallbackUrl(QStringLiteral("/opt/tolvane"), home,
                                   SystemAddress::Fallback::LookupFailed, QStringLiteral("a&b"));
    EXPECT_EQ(page.toLocalFile(), QStringLiteral("/opt/tolvane/index.htm"));
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), home);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("why")), QStringLiteral("lookup"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
              QStringLiteral("a&b"));
    EXPECT_EQ(query.queryItems().size(), 3);
}

TEST(SystemAddress, ProbeJudgement) {
    using F = SystemAddress::Fallback;
    using O = FetchResult::Outcome;
    const auto judge = [](O outcome, const QString& text = QString()) {
        FetchResult result;
        result.outcome = outcome;
        result.text = text;
        return SystemAddress::judgeProbe(result);
    };
    EXPECT_EQ(judge(O::Page, QStringLiteral("<html>登录</html>")), F::None);
    EXPECT_EQ(judge(O::Page), F::EmptyPage);
    EXPECT_EQ(judge(O::Page, QStringLiteral("<p>用户不存在</p>")), F::Refused);
    EXPECT_EQ(judge(O::Status), F::BadStatus);
    EXPECT_EQ(judge(O::Unreachable), F::Unreachable);
    EXPECT_EQ(judge(O::TimedOut), F::TimedOut);
    EXPECT_EQ(judge(O::Broken), F::Broken);
    EXPECT_EQ(judge(O::Certificate), F::Certificate);
    EXPECT_EQ(judge(O::Proxy), F::Proxy);
    // A full stop anywhere makes an address; nothing else does.
    EXPECT_TRUE(SystemAddress::isServerAddress(QStringLiteral("erp.local")));
    EXPECT_FALSE(SystemAddress::isServerAddress(QStringLiteral("erp。local")));
    EXPECT_FALSE(SystemAddress::isServerAddress(QString()));
}

// A refused certificate's page names the host the user entered when the redirects led to
// another one, and only then.
TEST(SystemAddress, CertificatePageNamesARedirectToAnotherHost) {
    struct Case {
        const char* home;
        const char* presentedAt;
        const char* entered; // expected "entered" item; empty for none
    };
    const Case cases[] = {
        {"http://10.0.0.5:2000/W4/", "https://10.0.0.5:8443/W4/", ""},
        {"http://ERP.example/W4/", "https://erp.example/W4/", ""},
        {"http://10.0.0.5:2000/W4/", "https://10.0.0.9/W4/", "10.0.0.5"},
        {"http://erp.example/W4/", "https://login.other.example/sso", "erp.example"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.presentedAt);
        FetchResult refused;
        refused.outcome = FetchResult::Outcome::Certificate;
        refused.url = QUrl(QString::fromLatin1(row.presentedAt));
        refused.certificate.problems = CertificateProblem::NotTrusted;
        const QUrlQuery query(SystemAddress::fallbackUrl(QStringLiteral("/opt/tolvane"),
                                                         QString::fromLatin1(row.home), refused));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("entered"), QUrl::FullyDecoded).toStdString(),
                  row.entered);
        EXPECT_EQ(query.hasQueryItem(QStringLiteral("entered")), *row.entered != '\0');
    }
}
