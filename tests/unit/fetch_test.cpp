#include "net/Gethttpstring.h"

#include "LoopbackServer.h"
#include "TestAuthority.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using tolvane::Gethttpstring;
using tolvane::test::LoopbackServer;
using tolvane::test::TestAuthority;
using tolvane::test::TrustOnly;
using Route = LoopbackServer::Route;
using Mode = LoopbackServer::Mode;

namespace {

const QString PageMissing = QString::fromUtf16(tolvane::PageMissingText);
const QString SiteMissing = QString::fromUtf16(tolvane::SiteMissingText);
const QString Plain = QStringLiteral("<p>one\r\ntwo\n</p>  \n"); // the page at /plain

Route answer(int status, const QByteArray& body, const QByteArray& contentType = {},
             int trickleMs = 0) {
    Route route;
    route.status = status;
    route.body = body;
    route.contentType = contentType;
    route.trickleMs = trickleMs;
    return route;
}

Route behave(Mode mode) {
    Route route;
    route.mode = mode;
    return route;
}

Route redirect(const QByteArray& location, int status = 302) {
    Route route = answer(status, "moved");
    route.location = location;
    return route;
}

struct FetchCase {
    const char* name;
    const char* path; // where the route goes on the test server; none when null
    Route route;
    // "{origin}", "{port}", "{closed}" (a port nobody listens on), "{https}" (the same server
    // over HTTPS, certified for 127.0.0.1), "{named}" (the port of an HTTPS server certified
    // for localhost only) and "{untrusted}" (an HTTPS server whose certificate no one issued)
    // are filled in, in the url and in a Location.
    const char* url;
    QString expected;
};

const FetchCase fetchCases[] = {
    // Answers with status 200 come back as they were sent.
    {"plain_text_unchanged", "/plain", answer(200, "<p>one\r\ntwo\n</p>  \n", "text/html"),
     "{origin}/plain", Plain},
    {"empty_body", "/empty", answer(200, ""), "{origin}/empty", QString()},
    {"gbk_without_charset", "/gbk", answer(200, "\xD6\xD0\xCE\xC4\xCD\xF8\xD2\xB3"), "{origin}/gbk",
     QStringLiteral("中文网页")},
    {"utf8_with_charset", "/utf8", answer(200, "中文网页", "text/html; charset=utf-8"),
     "{origin}/utf8", QStringLiteral("中文网页")},
    {"failure_marker_in_body", "/marker",
     answer(200, "这个网页不存在。\n", "text/plain;Charset=\"UTF-8\""), "{origin}/marker",
     QStringLiteral("这个网页不存在。\n")},
    // Slower in all than one receive deadline, but no single pause is.
    {"fast_trickle", "/fast", answer(200, "hello, world", {}, 60), "{origin}/fast",
     QStringLiteral("hello, world")},
    {"name_looked_up", nullptr, Route(), "http://localhost:{port}/plain", Plain},

    // Any other status.
    {"not_found", nullptr, Route(), "{origin}/nothing-here", PageMissing},
    {"server_error", "/error", answer(500, "oops"), "{origin}/error", PageMissing},

    // Redirects are followed before the status is read; "/chain/", "/loop/b" and "/hop/N"
    // (which redirects to "/hop/N-1", and "/hop/1" to "/plain") are set up with the table.
    {"redirect_301_path", "/moved", redirect("/plain", 301), "{origin}/moved", Plain},
    {"redirect_302_url", "/found", redirect("{origin}/plain"), "{origin}/found", Plain},
    {"redirect_303_relative", "/dir/sub/see-other", redirect("../../plain?from=sub", 303),
     "{origin}/dir/sub/see-other", Plain},
    {"redirect_307_by_name", "/temporary", redirect("http://localhost:{port}/plain#top", 307),
     "{origin}/temporary", Plain},
    {"redirect_308", "/permanent", redirect("plain", 308), "{origin}/permanent", Plain},
    {"chain_of_three", "/chain/1", redirect("/chain/2"), "{origin}/chain/1", Plain},
    {"ten_redirects", nullptr, Route(), "{origin}/hop/10", Plain},
    {"redirect_to_missing_page", "/to-missing", redirect("/nothing-here"), "{origin}/to-missing",
     PageMissing},
    {"redirect_without_location", "/no-location", answer(302, "moved"), "{origin}/no-location",
     PageMissing},
    {"eleven_redirects", nullptr, Route(), "{origin}/hop/11", SiteMissing},
    {"redirect_loop", "/loop/a", redirect("/loop/b"), "{origin}/loop/a", SiteMissing},
    {"redirect_to_itself", "/again", redirect("/again#x"), "{origin}/again", SiteMissing},
    {"redirect_to_closed_port", "/to-closed", redirect("http://127.0.0.1:{closed}/plain"),
     "{origin}/to-closed", SiteMissing},
    {"redirect_to_other_scheme", "/to-ftp", redirect("ftp://127.0.0.1:{port}/plain"),
     "{origin}/to-ftp", SiteMissing},
    {"redirect_to_hang", "/to-hang", redirect("/hang"), "{origin}/to-hang", SiteMissing},

    // HTTPS, given or reached by a redirect: the certificate must check out for the host.
    {"https_given", nullptr, Route(), "{https}/plain", Plain},
    {"http_to_https", "/to-https", redirect("{https}/plain"), "{origin}/to-https", Plain},
    {"https_by_name", nullptr, Route(), "https://localhost:{named}/plain", Plain},
    {"https_wrong_host", "/to-wrong-host", redirect("https://127.0.0.1:{named}/plain"),
     "{origin}/to-wrong-host", SiteMissing},
    {"https_untrusted", "/to-untrusted", redirect("{untrusted}/plain"), "{origin}/to-untrusted",
     SiteMissing},
    {"https_hangs", nullptr, Route(), "{https}/hang", SiteMissing},
    {"https_not_found", nullptr, Route(), "{https}/nothing-here", PageMissing},

    // No complete answer.
    {"server_hangs", "/hang", behave(Mode::Hang), "{origin}/hang", SiteMissing},
    {"server_closes", "/close", behave(Mode::Close), "{origin}/close", SiteMissing},
    {"body_trickles_too_slowly", "/slow", answer(200, "hello", {}, 700), "{origin}/slow",
     SiteMissing},
    {"connection_refused", nullptr, Route(), "http://127.0.0.1:{closed}/plain", SiteMissing},
    {"unknown_name", nullptr, Route(), "http://no-such-host.invalid/", SiteMissing},
    {"no_host", nullptr, Route(), "http://:2000/W4/", SiteMissing},
    {"other_scheme", nullptr, Route(), "ftp://127.0.0.1:{port}/plain", SiteMissing},
    {"not_a_url", nullptr, Route(), "", SiteMissing},
};

void PrintTo(const FetchCase& row, std::ostream* out) {
    *out << row.name;
}

std::string joined(const QStringList& texts) {
    return texts.join(QLatin1Char('|')).toStdString();
}

// A port that was free a moment ago, so nobody listens on it.
unsigned short closedPort() {
    using boost::asio::ip::tcp;
    boost::asio::io_context io;
    tcp::acceptor listener(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    return listener.local_endpoint().port();
}

class FetchTable : public ::testing::TestWithParam<FetchCase> {
protected:
    // The test's own certificate authority is the only one trusted while the table runs.
    struct Servers {
        TestAuthority authority;
        TrustOnly trust{authority.certificateFile()};
        LoopbackServer main{0, authority.issue(QStringLiteral("IP:127.0.0.1"))};
        LoopbackServer named{0, authority.issue(QStringLiteral("DNS:localhost"))};
        LoopbackServer untrusted{0, authority.issue(QStringLiteral("IP:127.0.0.1"), true)};
    };

    static void SetUpTestSuite() {
        servers = std::make_unique<Servers>();
        servers->named.setRoute(QStringLiteral("/plain"), answer(200, Plain.toUtf8()));
        servers->untrusted.setRoute(QStringLiteral("/plain"), answer(200, Plain.toUtf8()));
        LoopbackServer& server = servers->main;
        for (const FetchCase& row : fetchCases) {
            if (!row.path)
                continue;
            Route route = row.route;
            route.location = fill(QString::fromUtf8(route.location)).toUtf8();
            server.setRoute(QString::fromUtf8(row.path), route);
        }
        server.setRoute(QStringLiteral("/chain/2"), redirect("/chain/3"));
        server.setRoute(QStringLiteral("/chain/3"), redirect("/plain"));
        server.setRoute(QStringLiteral("/loop/b"), redirect("/loop/a"));
        for (int hop = 1; hop <= 11; ++hop)
            server.setRoute(QStringLiteral("/hop/%1").arg(hop),
                            redirect(hop == 1 ? "/plain" : "/hop/" + QByteArray::number(hop - 1)));
    }
    static void TearDownTestSuite() { servers.reset(); }

    static QString fill(QString text) {
        return text.replace(QStringLiteral("{origin}"), servers->main.origin())
            .replace(QStringLiteral("{port}"), QString::number(servers->main.port()))
            .replace(QStringLiteral("{closed}"), QString::number(closedPort()))
            .replace(QStringLiteral("{https}"), servers->main.httpsOrigin())
            .replace(QStringLiteral("{named}"), QString::number(servers->named.httpsPort()))
            .replace(QStringLiteral("{untrusted}"), servers->untrusted.httpsOrigin());
    }

    static std::unique_ptr<Servers> servers;
};

std::unique_ptr<FetchTable::Servers> FetchTable::servers;

TEST_P(FetchTable, Answer) {
    const FetchCase& row = GetParam();
    ASSERT_TRUE(servers);
    const QString url = fill(QString::fromUtf8(row.url));
    EXPECT_EQ(Gethttpstring(url).toStdString(), row.expected.toStdString()) << url.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fetch, FetchTable, ::testing::ValuesIn(fetchCases),
                         [](const ::testing::TestParamInfo<FetchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FetchRequest, NonAsciiPathAndQueryGoOutAsPercentEncodedUtf8) {
    LoopbackServer server;
    server.setRoute(QStringLiteral("/查询/"), answer(200, "ok"));
    EXPECT_EQ(Gethttpstring(server.origin() + QStringLiteral("/查询/?z=中文&n=1 2")).toStdString(),
              "ok");
    EXPECT_EQ(joined(server.requests()), "/%E6%9F%A5%E8%AF%A2/?z=%E4%B8%AD%E6%96%87&n=1%202");
}

// The limit sits exactly at 16 MiB: more than the HTTP library allows by default, and one
// byte more fails.
TEST(FetchRequest, BodyLimitIsSixteenMebibytes) {
    LoopbackServer server;
    QByteArray body(16 * 1024 * 1024, 'a');
    body[7] = '\n';
    server.setRoute(QStringLiteral("/big"), answer(200, body));
    const QString fetched = Gethttpstring(server.origin() + QStringLiteral("/big"));
    EXPECT_EQ(fetched.size(), body.size());
    EXPECT_EQ(fetched.left(9).toStdString(), "aaaaaaa\na");

    body.append('a');
    server.setRoute(QStringLiteral("/big"), answer(200, body));
    EXPECT_EQ(Gethttpstring(server.origin() + QStringLiteral("/big")).toStdString(),
              SiteMissing.toStdString());
}

// Fetches on two threads at once, each with answers of its own, none may see the other's.
TEST(FetchThreads, ConcurrentFetchesKeepTheirOwnAnswers) {
    LoopbackServer server;
    Route first = answer(200, "first");
    first.delayMs = 100;
    Route gone = answer(404, "");
    gone.delayMs = 60;
    server.setRoute(QStringLiteral("/first"), first);
    server.setRoute(QStringLiteral("/second"),
                    answer(200, "第二", "text/plain; charset=utf-8", 40));
    server.setRoute(QStringLiteral("/gone"), gone);

    const std::array<QStringList, 2> urls = {
        QStringList{server.origin() + QStringLiteral("/first"),
                    server.origin() + QStringLiteral("/gone"),
                    server.origin() + QStringLiteral("/first")},
        QStringList{server.origin() + QStringLiteral("/second"),
                    server.origin() + QStringLiteral("/second"),
                    server.origin() + QStringLiteral("/gone")},
    };
    std::array<QStringList, 2> results;
    std::array<std::thread, 2> threads;
    for (std::size_t t = 0; t < threads.size(); ++t)
        threads[t] = std::thread([&, t] {
            for (const QString& url : urls[t])
                results[t].append(Gethttpstring(url));
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(joined(results[0]),
              joined({QStringLiteral("first"), PageMissing, QStringLiteral("first")}));
    EXPECT_EQ(joined(results[1]),
              joined({QStringLiteral("第二"), QStringLiteral("第二"), PageMissing}));
}

} // namespace
