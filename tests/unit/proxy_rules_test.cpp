#include "net/ProxyRules.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

struct Destination {
    const char* url;
    const char* proxy; // "host:port", or nullptr for a direct connection
};

struct ProxyCase {
    const char* name;
    QMap<QByteArray, QString> environment;
    QList<Destination> destinations;
    QStringList switches; // for the browser engine
};

} // namespace

TEST(ProxyRules, EnvironmentAndExceptions) {
    const ProxyCase cases[] = {
        {"http only",
         {{"http_proxy", QStringLiteral("proxy.corp:3128")}},
         {{"http://erp.example:2000/W4/", "proxy.corp:3128"},
          {"https://erp.example/", nullptr},
          {"http://127.0.0.1:2000/W4/", nullptr},
          {"http://localhost:88/", nullptr},
          {"http://app.localhost/", nullptr},
          {"http://169.254.10.1/", nullptr},
          {"http://[::1]:99/", nullptr}},
         {QStringLiteral("--proxy-server=http=proxy.corp:3128")}},
        {"all_proxy fills in, with a login that is not used",
         {{"all_proxy", QStringLiteral("http://user:secret@10.1.1.1:8080/")},
          {"https_proxy", QStringLiteral("http://[fd00::8]")}},
         {{"http://erp.example/", "10.1.1.1:8080"}, {"https://erp.example/", "[fd00::8]:80"}},
         {QStringLiteral("--proxy-server=http=10.1.1.1:8080;https=[fd00::8]:80")}},
        {"upper case, and what goes direct",
         {{"HTTP_PROXY", QStringLiteral("http://proxy")},
          {"NO_PROXY",
           QStringLiteral(
               "erp.example, .corp.example ,*.lan,10.0.0.0/8,192.168.1.5:8080,[fd00::1]")}},
         {{"http://erp.example/", nullptr},
          {"http://a.erp.example/", nullptr},
          {"http://noterp.example/", "proxy:80"},
          {"http://corp.example/", nullptr},
          {"http://x.corp.example/", nullptr},
          {"http://pc.lan/", nullptr},
          {"http://lan.example/", "proxy:80"},
          {"http://10.2.3.4:2000/", nullptr},
          {"http://192.168.1.5:2000/", nullptr},
          {"http://192.168.1.6/", "proxy:80"},
          {"http://[fd00::1]/", nullptr},
          {"http://[fd00::2]/", "proxy:80"}},
         {QStringLiteral("--proxy-server=http=proxy:80"),
          QStringLiteral(
              "--proxy-bypass-list=erp.example,*.erp.example,corp.example,*.corp.example,"
              "lan,*.lan,10.0.0.0/8,192.168.1.5/32,fd00::1/128")}},
        {"lower case before upper case, and no_proxy everything",
         {{"http_proxy", QStringLiteral("a:1")},
          {"HTTP_PROXY", QStringLiteral("b:2")},
          {"no_proxy", QStringLiteral("*")}},
         {{"http://erp.example/", nullptr}},
         {QStringLiteral("--no-proxy-server")}},
        {"proxies of another kind are not used",
         {{"all_proxy", QStringLiteral("socks5://10.1.1.1:1080")},
          {"https_proxy", QStringLiteral("https://10.1.1.1:443")}},
         {{"http://erp.example/", nullptr}, {"https://erp.example/", nullptr}},
         {}},
        {"nothing set", {}, {{"http://erp.example/", nullptr}}, {}},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxyRules rules =
            ProxyRules::parse([&](const char* name) { return c.environment.value(name); });
        for (const Destination& destination : c.destinations) {
            SCOPED_TRACE(destination.url);
            const auto proxy = rules.proxyFor(QUrl(QString::fromLatin1(destination.url)));
            EXPECT_EQ(proxy ? proxy->text().toStdString() : std::string("direct"),
                      destination.proxy ? destination.proxy : "direct");
        }
        EXPECT_EQ(rules.engineSwitches(), c.switches);
    }
}
