#include "net/Gethttpstring.h"
#include "net/PageFetch.h"

#include "LoopbackServer.h"
#include "ScopedEnvironment.h"
#include "TestAuthority.h"

#include <QCryptographicHash>
#include <QSslCertificate>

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
using tolvane::test::ScopedEnvironment;
using tolvane::test::TestAuthority;
using tolvane::test::TrustOnly;
using Route = LoopbackServer::Route;
using Mode = LoopbackServer::Mode;

namespace {

using Outcome = tolvane::FetchResult::Outcome;
using Problem = tolvane::CertificateProblem;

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

// A server that sends `head` as its whole answer, then `endless` again and again with
// `trickleMs` between repeats, for as long as the fetch listens.
Route hostile(const QByteArray& head, const QByteArray& endless = {}, int trickleMs = 0) {
    Route route;
    route.mode = Mode::Raw;
    route.body = head;
    route.endless = endless;
    route.trickleMs = trickleMs;
    return route;
}

const QByteArray ChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

Route redirect(const QByteArray& location, int status = 302) {
    Route route = answer(status, "moved");
    route.location = location;
    return route;
}

// Placeholders, filled in in the url, a Location, the environment and the proxy's log:
// "{origin}" and "{port}" of the main server, "{closed}" (a port nobody listens on),
// "{https}" and "{httpsport}" (the main server over HTTPS, certified by the test authority for
// 127.0.0.1 and system.test, a name nobody resolves), "{named}" and "{twin}" (the ports of two
// HTTPS servers with one certificate, certified for localhost only), "{untrusted}" (an HTTPS
// server with a certificate no one issued), "{expired}" (one whose certificate has expired),
// "{proxy}" (a forward proxy that sends every request to 127.0.0.1) and "{refusing}" (one
// that refuses every CONNECT).
struct FetchCase {
    const char* name;
    const char* path = nullptr; // where the route goes on the main server; none when null
    Route route = {};
    const char* url = "";
    Outcome outcome = Outcome::Broken;
    QString page = {}; // for Outcome::Page
    // Proxy variables for the fetch ("http_proxy={proxy} no_proxy=x"); none of them when null.
    const char* environment = nullptr;
    const char* proxied = nullptr; // what the proxy was asked; null when nothing
    // The user trusted the certificate of server `trusting` at the origin `trustedAt`.
    const char* trusting = nullptr;
    const char* trustedAt = nullptr;
    // For Outcome::Certificate: why, and whose certificate it was.
    tolvane::CertificateProblems problems = {};
    const char* presenting = nullptr;
};

const FetchCase fetchCases[] = {
    // Answers with status 200 come back as they were sent.
    {"plain_text_unchanged", "/plain", answer(200, "<p>one\r\ntwo\n</p>  \n", "text/html"),
     "{origin}/plain", Outcome::Page, Plain},
    {"empty_body", "/empty", answer(200, ""), "{origin}/empty", Outcome::Page, QString()},
    {"gbk_without_charset", "/gbk", answer(200, "\xD6\xD0\xCE\xC4\xCD\xF8\xD2\xB3"), "{origin}/gbk",
     Outcome::Page, QStringLiteral("中文网页")},
    {"utf8_with_charset", "/utf8", answer(200, "中文网页", "text/html; charset=utf-8"),
     "{origin}/utf8", Outcome::Page, QStringLiteral("中文网页")},
    {"failure_marker_in_body", "/marker",
     answer(200, "这个网页不存在。\n", "text/plain;Charset=\"UTF-8\""), "{origin}/marker",
     Outcome::Page, QStringLiteral("这个网页不存在。\n")},
    // Slower in all than one receive deadline, but no single pause is.
    {"fast_trickle", "/fast", answer(200, "hello, world", {}, 60), "{origin}/fast", Outcome::Page,
     QStringLiteral("hello, world")},
    {"name_looked_up", nullptr, Route(), "http://localhost:{port}/plain", Outcome::Page, Plain},

    // Any other status.
    {"not_found", nullptr, Route(), "{origin}/nothing-here", Outcome::Status},
    {"server_error", "/error", answer(500, "oops"), "{origin}/error", Outcome::Status},

    // Redirects are followed before the status is read; "/chain/", "/loop/b" and "/hop/N"
    // (which redirects to "/hop/N-1", and "/hop/1" to "/plain") are set up with the table.
    {"redirect_301_path", "/moved", redirect("/plain", 301), "{origin}/moved", Outcome::Page,
     Plain},
    {"redirect_302_url", "/found", redirect("{origin}/plain"), "{origin}/found", Outcome::Page,
     Plain},
    {"redirect_303_relative", "/dir/sub/see-other", redirect("../../plain?from=sub", 303),
     "{origin}/dir/sub/see-other", Outcome::Page, Plain},
    {"redirect_307_by_name", "/temporary", redirect("http://localhost:{port}/plain#top", 307),
     "{origin}/temporary", Outcome::Page, Plain},
    {"redirect_308", "/permanent", redirect("plain", 308), "{origin}/permanent", Outcome::Page,
     Plain},
    {"chain_of_three", "/chain/1", redirect("/chain/2"), "{origin}/chain/1", Outcome::Page, Plain},
    {"ten_redirects", nullptr, Route(), "{origin}/hop/10", Outcome::Page, Plain},
    {"redirect_to_missing_page", "/to-missing", redirect("/nothing-here"), "{origin}/to-missing",
     Outcome::Status},
    {"redirect_without_location", "/no-location", answer(302, "moved"), "{origin}/no-location",
     Outcome::Status},
    {"eleven_redirects", nullptr, Route(), "{origin}/hop/11", Outcome::Broken},
    {"redirect_loop", "/loop/a", redirect("/loop/b"), "{origin}/loop/a", Outcome::Broken},
    {"redirect_to_itself", "/again", redirect("/again#x"), "{origin}/again", Outcome::Broken},
    {"redirect_to_closed_port", "/to-closed", redirect("http://127.0.0.1:{closed}/plain"),
     "{origin}/to-closed", Outcome::Unreachable},
    {"redirect_to_other_scheme", "/to-ftp", redirect("ftp://127.0.0.1:{port}/plain"),
     "{origin}/to-ftp", Outcome::Broken},
    {"redirect_to_hang", "/to-hang", redirect("/hang"), "{origin}/to-hang", Outcome::TimedOut},

    // HTTPS, given or reached by a redirect: the certificate must check out for the host. The
    // test authority stands for a company's own, trusted through the system's store alone.
    {"https_given", nullptr, Route(), "{https}/plain", Outcome::Page, Plain},
    {"http_to_https", "/to-https", redirect("{https}/plain"), "{origin}/to-https", Outcome::Page,
     Plain},
    {"https_by_name", nullptr, Route(), "https://localhost:{named}/plain", Outcome::Page, Plain},
    {"https_hangs", nullptr, Route(), "{https}/hang", Outcome::TimedOut},
    {"https_not_found", nullptr, Route(), "{https}/nothing-here", Outcome::Status},

    // A certificate that does not check out is refused with its facts and the reasons.
    {.name = "self_signed",
     .path = "/to-untrusted",
     .route = redirect("{untrusted}/plain"),
     .url = "{origin}/to-untrusted",
     .outcome = Outcome::Certificate,
     .problems = Problem::NotTrusted,
     .presenting = "untrusted"},
    {.name = "self_signed_trusted",
     .url = "{untrusted}/plain",
     .outcome = Outcome::Page,
     .page = Plain,
     .trusting = "untrusted",
     .trustedAt = "{untrusted}"},
    {.name = "self_signed_changed",
     .url = "{untrusted}/plain",
     .outcome = Outcome::Certificate,
     .trusting = "named",
     .trustedAt = "{untrusted}",
     .problems = Problem::NotTrusted | Problem::Changed,
     .presenting = "untrusted"},
    {.name = "self_signed_trusted_elsewhere",
     .url = "{untrusted}/plain",
     .outcome = Outcome::Certificate,
     .trusting = "untrusted",
     .trustedAt = "https://localhost:{untrustedport}",
     .problems = Problem::NotTrusted,
     .presenting = "untrusted"},
    {.name = "wrong_name",
     .path = "/to-wrong-host",
     .route = redirect("https://127.0.0.1:{named}/plain"),
     .url = "{origin}/to-wrong-host",
     .outcome = Outcome::Certificate,
     .problems = Problem::WrongName,
     .presenting = "named"},
    {.name = "wrong_name_trusted",
     .url = "https://127.0.0.1:{named}/plain",
     .outcome = Outcome::Page,
     .page = Plain,
     .trusting = "named",
     .trustedAt = "https://127.0.0.1:{named}"},
    {.name = "wrong_name_trusted_at_another_port",
     .url = "https://127.0.0.1:{twin}/plain",
     .outcome = Outcome::Certificate,
     .trusting = "named",
     .trustedAt = "https://127.0.0.1:{named}",
     .problems = Problem::WrongName,
     .presenting = "named"},
    {.name = "expired",
     .url = "{expired}/plain",
     .outcome = Outcome::Certificate,
     .problems = Problem::Expired,
     .presenting = "expired"},

    // Proxies: names nobody resolves reach this machine only through the test's proxy.
    {.name = "lookup_through_proxy",
     .url = "http://lookup.test:{port}/union/lip.asp?z=acme",
     .outcome = Outcome::Page,
     .page = QStringLiteral("10.0.0.5"),
     .environment = "http_proxy={proxy} no_proxy=other.test,10.0.0.0/8",
     .proxied = "GET http://lookup.test:{port}/union/lip.asp?z=acme"},
    {.name = "no_proxy_covers_the_name",
     .url = "http://lookup.test:{port}/union/lip.asp?z=acme",
     .outcome = Outcome::Unreachable,
     .environment = "HTTP_PROXY={proxy} NO_PROXY=.test"},
    {.name = "https_through_a_tunnel",
     .url = "https://system.test:{httpsport}/plain",
     .outcome = Outcome::Page,
     .page = Plain,
     .environment = "https_proxy={proxy}",
     .proxied = "CONNECT system.test:{httpsport}"},
    {.name = "local_addresses_go_direct",
     .url = "{origin}/plain",
     .outcome = Outcome::Page,
     .page = Plain,
     .environment = "all_proxy={proxy}"},
    {.name = "proxy_unreachable",
     .url = "http://lookup.test:{port}/union/lip.asp?z=acme",
     .outcome = Outcome::Proxy,
     .environment = "http_proxy=http://127.0.0.1:{closed}"},
    {.name = "proxy_refuses_the_tunnel",
     .url = "https://system.test:{httpsport}/plain",
     .outcome = Outcome::Proxy,
     .environment = "https_proxy={refusing}"},

    // No complete answer.
    {"server_hangs", "/hang", behave(Mode::Hang), "{origin}/hang", Outcome::TimedOut},
    {"server_closes", "/close", behave(Mode::Close), "{origin}/close", Outcome::Broken},
    {"body_trickles_too_slowly", "/slow", answer(200, "hello", {}, 700), "{origin}/slow",
     Outcome::TimedOut},
    {"connection_refused", nullptr, Route(), "http://127.0.0.1:{closed}/plain",
     Outcome::Unreachable},
    {"unknown_name", nullptr, Route(), "http://no-such-host.invalid/", Outcome::Unreachable},
    {"no_host", nullptr, Route(), "http://:2000/W4/", Outcome::Broken},
    {"other_scheme", nullptr, Route(), "ftp://127.0.0.1:{port}/plain", Outcome::Broken},
    {"not_a_url", nullptr, Route(), "", Outcome::Broken},

    // Servers that misbehave on purpose: each ends within its bound, holding no more than
    // the fetch's buffer limit however much is sent.
    {"endless_chunk_line", "/endless-chunk-line",
     hostile(ChunkedHead + "5\r\nhello\r\n5;name=", QByteArray(1024, 'x')),
     "{origin}/endless-chunk-line", Outcome::Broken},
    {"endless_trailer", "/endless-trailer",
     hostile(ChunkedHead + "5\r\nhello\r\n0\r\n", "X-Pad: 0123456789abcdef\r\n"),
     "{origin}/endless-trailer", Outcome::Broken},
    {"endless_header_fields", "/endless-header",
     hostile("HTTP/1.1 200 OK\r\n", "X-Pad: 0123456789abcdef\r\n"), "{origin}/endless-header",
     Outcome::Broken},
    {"header_line_of_a_mebibyte", "/huge-header-line",
     hostile("HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(1024 * 1024, 'a') +
             "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"),
     "{origin}/huge-header-line", Outcome::Broken},
    {"status_line_without_end", "/endless-status", hostile("HTTP/1.1 200 ", QByteArray(512, 'O')),
     "{origin}/endless-status", Outcome::Broken},
    // One byte every 0.4 s passes every single receive deadline; the fetch's total ends it.
    {"slow_loris_body", "/slow-loris",
     hostile("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "a", 400), "{origin}/slow-loris",
     Outcome::TimedOut},
    // Eight redirects of about 2 s each, their bytes a moment apart: no request is too slow,
    // the fetch as a whole is.
    {"slow_redirect_chain", nullptr, Route(), "{origin}/slow-hop/8", Outcome::TimedOut},
    // What a real server may well send stays within the bounds: a long cookie, many chunks.
    {"long_header_line_within_bounds", "/long-cookie",
     hostile("HTTP/1.1 200 OK\r\nSet-Cookie: c=" + QByteArray(12 * 1024, 'c') +
             "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"),
     "{origin}/long-cookie", Outcome::Page, QStringLiteral("ok")},
    {"many_chunks_and_a_trailer", "/chunks",
     hostile(ChunkedHead + QByteArray("2;x=y\r\nok\r\n").repeated(5000) +
             "0\r\nX-Checksum: 1\r\n\r\n"),
     "{origin}/chunks", Outcome::Page, QStringLiteral("ok").repeated(5000)},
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

QByteArray fingerprintOf(const LoopbackServer::TlsIdentity& identity) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(identity.certificateFile);
    return certificates.isEmpty() ? QByteArray()
                                  : certificates.first().digest(QCryptographicHash::Sha256);
}

// No proxy of the machine's own gets in the way of the table.
const ScopedEnvironment::Values NoProxies = {
    {"http_proxy", std::nullopt}, {"https_proxy", std::nullopt}, {"all_proxy", std::nullopt},
    {"no_proxy", std::nullopt},   {"HTTP_PROXY", std::nullopt},  {"HTTPS_PROXY", std::nullopt},
    {"ALL_PROXY", std::nullopt},  {"NO_PROXY", std::nullopt},
};

class FetchTable : public ::testing::TestWithParam<FetchCase> {
protected:
    // The test's own certificate authority is the only one trusted while the table runs.
    struct Servers {
        ScopedEnvironment noProxies{NoProxies};
        TestAuthority authority;
        TrustOnly trust{authority.certificateFile()};
        LoopbackServer main{0, authority.issue(QStringLiteral("IP:127.0.0.1,DNS:system.test")),
                            true};
        LoopbackServer::TlsIdentity localhostOnly =
            authority.issue(QStringLiteral("DNS:localhost"));
        LoopbackServer named{0, localhostOnly};
        LoopbackServer twin{0, localhostOnly};
        LoopbackServer::TlsIdentity selfSigned =
            authority.issue(QStringLiteral("IP:127.0.0.1,DNS:localhost"), true);
        LoopbackServer untrusted{0, selfSigned};
        LoopbackServer::TlsIdentity outdated =
            authority.issueExpired(QStringLiteral("IP:127.0.0.1"));
        LoopbackServer expired{0, outdated};
        LoopbackServer refusing{0, {}, true};

        QByteArray fingerprint(const QString& server) const {
            if (server == QLatin1String("named"))
                return fingerprintOf(localhostOnly);
            if (server == QLatin1String("untrusted"))
                return fingerprintOf(selfSigned);
            return fingerprintOf(outdated);
        }
    };

    static void SetUpTestSuite() {
        servers = std::make_unique<Servers>();
        servers->refusing.setProxyConnectStatus(403);
        for (LoopbackServer* other :
             {&servers->named, &servers->twin, &servers->untrusted, &servers->expired})
            other->setRoute(QStringLiteral("/plain"), answer(200, Plain.toUtf8()));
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
        for (int hop = 1; hop <= 8; ++hop)
            server.setRoute(
                QStringLiteral("/slow-hop/%1").arg(hop),
                hostile("HTTP/1.1 302 Found\r\nLocation: " +
                            (hop == 1 ? "/plain" : "/slow-hop/" + QByteArray::number(hop - 1)) +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                        {}, 25));
        server.setLookup(QStringLiteral("acme"), "10.0.0.5");
    }
    static void TearDownTestSuite() { servers.reset(); }

    static QString fill(QString text) {
        const auto proxy = [](const LoopbackServer& server) {
            return QStringLiteral("http://127.0.0.1:%1").arg(server.proxyPort());
        };
        return text.replace(QStringLiteral("{origin}"), servers->main.origin())
            .replace(QStringLiteral("{port}"), QString::number(servers->main.port()))
            .replace(QStringLiteral("{closed}"), QString::number(closedPort()))
            .replace(QStringLiteral("{https}"), servers->main.httpsOrigin())
            .replace(QStringLiteral("{httpsport}"), QString::number(servers->main.httpsPort()))
            .replace(QStringLiteral("{named}"), QString::number(servers->named.httpsPort()))
            .replace(QStringLiteral("{twin}"), QString::number(servers->twin.httpsPort()))
            .replace(QStringLiteral("{untrusted}"), servers->untrusted.httpsOrigin())
            .replace(QStringLiteral("{untrustedport}"),
                     QString::number(servers->untrusted.httpsPort()))
            .replace(QStringLiteral("{expired}"), servers->expired.httpsOrigin())
            .replace(QStringLiteral("{proxy}"), proxy(servers->main))
            .replace(QStringLiteral("{refusing}"), proxy(servers->refusing));
    }

    static ScopedEnvironment::Values environmentOf(const FetchCase& row) {
        ScopedEnvironment::Values values;
        if (!row.environment)
            return values;
        const QStringList settings =
            fill(QString::fromUtf8(row.environment)).split(QLatin1Char(' '));
        for (const QString& setting : settings)
            values.append({setting.section(QLatin1Char('='), 0, 0).toLatin1(),
                           setting.section(QLatin1Char('='), 1).toLatin1()});
        return values;
    }

    static std::unique_ptr<Servers> servers;
};

std::unique_ptr<FetchTable::Servers> FetchTable::servers;

TEST_P(FetchTable, Result) {
    const FetchCase& row = GetParam();
    ASSERT_TRUE(servers);
    const QString url = fill(QString::fromUtf8(row.url));
    tolvane::FetchOptions options;
    if (row.trusting) {
        const auto [host, port] =
            tolvane::certificatePlace(QUrl(fill(QString::fromUtf8(row.trustedAt))));
        options.trusted.append({host, port, servers->fingerprint(QString::fromUtf8(row.trusting))});
    }
    servers->main.clearProxyRequests();

    const ScopedEnvironment proxies(environmentOf(row));
    const tolvane::FetchResult result = tolvane::fetchPage(url, options);

    EXPECT_EQ(result.outcome, row.outcome) << url.toStdString();
    EXPECT_LE(result.bufferedAtMost, tolvane::fetchlimits::BufferLimit);
    EXPECT_EQ(result.text.toStdString(), row.page.toStdString());
    EXPECT_EQ(joined(servers->main.proxyRequests()),
              row.proxied ? fill(QString::fromUtf8(row.proxied)).toStdString() : std::string());
    if (row.outcome == Outcome::Certificate) {
        EXPECT_EQ(result.certificate.problems, row.problems);
        EXPECT_EQ(result.certificate.certificate.sha256.toHex().toStdString(),
                  servers->fingerprint(QString::fromUtf8(row.presenting)).toHex().toStdString());
        // The address the certificate was presented at, after the redirects.
        EXPECT_EQ(result.url.scheme().toStdString(), "https");
    }
}

INSTANTIATE_TEST_SUITE_P(Fetch, FetchTable, ::testing::ValuesIn(fetchCases),
                         [](const ::testing::TestParamInfo<FetchCase>& info) {
                             return std::string(info.param.name);
                         });

// The texts that the fetch's older callers get for each kind of ending.
TEST(FetchRequest, GethttpstringGivesThePageOrOneOfTwoFailureTexts) {
    const ScopedEnvironment noProxies(NoProxies);
    LoopbackServer server;
    server.setRoute(QStringLiteral("/page"), answer(200, "页面", "text/html; charset=utf-8"));
    server.setRoute(QStringLiteral("/close"), behave(Mode::Close));
    EXPECT_EQ(Gethttpstring(server.origin() + QStringLiteral("/page")).toStdString(), "页面");
    EXPECT_EQ(Gethttpstring(server.origin() + QStringLiteral("/gone")).toStdString(),
              PageMissing.toStdString());
    EXPECT_EQ(Gethttpstring(server.origin() + QStringLiteral("/close")).toStdString(),
              SiteMissing.toStdString());
    EXPECT_EQ(Gethttpstring(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())).toStdString(),
              SiteMissing.toStdString());
}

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
