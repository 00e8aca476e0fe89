#include "net/PageFetch.h"

#include "net/AnswerReader.h"
#include "net/FetchLimits.h"

#include "net/ProxyRules.h"
#include "platform/text/AnsiCodec.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QUrl>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tolvane {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;
using Outcome = FetchResult::Outcome;
using namespace fetchlimits;

// The end of the whole fetch. Each phase waits for its own deadline or for what is left of the
// whole, whichever is shorter.
class TotalTime {
public:
    explicit TotalTime(std::chrono::milliseconds total)
        : m_end(std::chrono::steady_clock::now() + total) {}

    std::chrono::milliseconds within(std::chrono::milliseconds phase) const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_end - std::chrono::steady_clock::now());
        return std::max(0ms, std::min(left, phase));
    }
    bool over() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// What a request's reading keeps track of across the fetch.
struct Reading {
    const TotalTime& time;
    std::size_t& bufferedAtMost;
};

struct Request {
    bool tls = false;
    std::string host; // as resolved: an IDN in ACE form, an IPv6 literal without brackets
    std::string hostHeader;
    unsigned short port = 80;
    std::string target;

    bool operator==(const Request&) const = default;
};

std::optional<Request> parseUrl(const QUrl& url) {
    if (!url.isValid())
        return std::nullopt;
    Request request;
    if (url.scheme() == QLatin1String("https"))
        request.tls = true;
    else if (url.scheme() != QLatin1String("http"))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;
    const int defaultPort = request.tls ? 443 : 80;
    const int port = url.port(defaultPort);
    if (port < 0 || port > 65535)
        return std::nullopt;

    request.host = host.toStdString();
    request.port = static_cast<unsigned short>(port);
    // FullyEncoded puts every character outside ASCII on the wire as percent-encoded UTF-8.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    request.target = target.toStdString();
    request.hostHeader = host.contains(QLatin1Char(':')) ? '[' + request.host + ']' : request.host;
    if (port != defaultPort)
        request.hostHeader += ':' + std::to_string(port);
    return request;
}

// Runs `work` on a thread of its own and waits for it at most `deadline`: nothing when it is
// late. What it calls cannot be interrupted (a name lookup, the system's proxy settings), so
// work that outlives the deadline finishes on its own and only then frees its state.
template <class Work>
auto withDeadline(Work work, std::chrono::milliseconds deadline)
    -> std::optional<decltype(work())> {
    using Result = decltype(work());
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Result> result;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work)] {
        std::optional<Result> result;
        try {
            result = work();
        } catch (...) {
            result = Result();
        }
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->finished.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->finished.wait_for(lock, deadline, [&] { return shared->result.has_value(); }))
        return std::nullopt;
    return std::move(shared->result);
}

struct Resolved {
    std::vector<tcp::endpoint> endpoints; // none when the name is unknown or the lookup was late
    bool late = false;
};

// Looks the name up, so that a slow name server delays the fetch by no more than the deadline
// (an io_context's resolver would wait for the lookup when torn down).
Resolved resolve(const std::string& host, unsigned short port, const TotalTime& time) {
    error_code ec;
    const asio::ip::address literal = asio::ip::make_address(host, ec);
    if (!ec)
        return {{tcp::endpoint(literal, port)}};
    auto found = withDeadline(
        [host, port = std::to_string(port)] {
            std::vector<tcp::endpoint> endpoints;
            asio::io_context io;
            tcp::resolver resolver(io);
            error_code error;
            // No "address configured" flag: on a machine with only a loopback interface it
            // would hide the addresses of localhost.
            const auto results =
                resolver.resolve(host, port, tcp::resolver::numeric_service, error);
            if (!error)
                for (const auto& entry : results)
                    endpoints.push_back(entry.endpoint());
            return endpoints;
        },
        time.within(ResolveDeadline));
    if (!found)
        return {{}, true};
    return {std::move(*found)};
}

// Starts one asynchronous operation through `start` and runs the io_context until its handler
// has been called. The stream's own timer ends the operation with a timeout error.
template <class Start> error_code runStep(asio::io_context& io, Start&& start) {
    std::optional<error_code> result;
    start([&result](const error_code& ec, auto&&...) { result = ec; });
    io.restart();
    while (!result && io.run_one() != 0) {
    }
    return result.value_or(asio::error::operation_aborted);
}

// What a fetch needs of one answer: the whole of it for status 200, the header alone otherwise.
struct Answer {
    unsigned status = 0;
    std::string location;
    QByteArray charset;
    std::string body;
};

bool isRedirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A request's outcome: the answer, or why there is none.
using Step = std::variant<Answer, Outcome>;

// What an error of a step says: a deadline passed, or the answer broke off.
Outcome outcomeOf(const error_code& ec) {
    return ec == beast::error::timeout ? Outcome::TimedOut : Outcome::Broken;
}

// Sends the request and reads its answer over a connected stream, plain or TLS.
template <class Stream>
Step exchange(asio::io_context& io, Stream& stream, const Request& request,
              const std::string& target, const Reading& reading) {
    beast::tcp_stream& socket = beast::get_lowest_layer(stream);

    http::request<http::empty_body> get(http::verb::get, target, 11);
    get.set(http::field::host, request.hostHeader);
    get.set(http::field::user_agent, "Tolvane");
    get.set(http::field::connection, "close");
    socket.expires_after(reading.time.within(SendDeadline));
    if (const error_code ec =
            runStep(io, [&](auto handler) { http::async_write(stream, get, std::move(handler)); }))
        return outcomeOf(ec);

    AnswerReader reader;
    const auto answer = [&](AnswerReader::State state) -> Step {
        reading.bufferedAtMost = std::max(reading.bufferedAtMost, reader.bufferedAtMost());
        if (state != AnswerReader::State::Done)
            return Outcome::Broken;
        if (reader.status() != 200)
            return Answer{reader.status(), reader.location(), {}, {}};
        return Answer{200, {}, reader.charset(), reader.takeBody()};
    };
    for (;;) {
        std::size_t received = 0;
        const auto room = reader.prepare();
        socket.expires_after(reading.time.within(ReceiveDeadline));
        const error_code ec = runStep(io, [&](auto handler) {
            stream.async_read_some(
                room, [&received, handler](const error_code& error, std::size_t n) mutable {
                    received = n;
                    handler(error);
                });
        });
        // Whatever arrived before an error is still read: an answer whose end is marked only
        // by the server closing the connection ends with "end of stream".
        const AnswerReader::State state = reader.commit(received);
        if (state != AnswerReader::State::More)
            return answer(state);
        // A TLS server that closes without saying goodbye is closing all the same; a body cut
        // short is still caught by its length.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
            return answer(reader.end());
        if (ec) {
            reading.bufferedAtMost = std::max(reading.bufferedAtMost, reader.bufferedAtMost());
            return outcomeOf(ec);
        }
    }
}

// What the TLS handshake of one request needs to judge the server's certificate, and the
// verdict it came to.
struct PeerCheck {
    QString host;
    QList<QByteArray> trustedHere;
    std::optional<CertificateVerdict> verdict;
};

// Where a TLS connection keeps its PeerCheck (Asio keeps its own things in the "app data").
int peerCheckSlot() {
    static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

QByteArray derOf(X509* certificate) {
    const int size = i2d_X509(certificate, nullptr);
    if (size <= 0)
        return {};
    QByteArray der(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(certificate, &out);
    return der;
}

// Takes the place of OpenSSL's own verification: the chain the server presented is judged by
// the program's one trust decision.
int judgePeer(X509_STORE_CTX* store, void*) {
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = ssl ? static_cast<PeerCheck*>(SSL_get_ex_data(ssl, peerCheckSlot())) : nullptr;
    X509* own = X509_STORE_CTX_get0_cert(store);
    if (!check || !own)
        return 0;
    QList<QByteArray> chain{derOf(own)};
    STACK_OF(X509)* presented = X509_STORE_CTX_get0_untrusted(store);
    for (int i = 0; presented && i < sk_X509_num(presented); ++i)
        if (X509* certificate = sk_X509_value(presented, i); X509_cmp(certificate, own) != 0)
            chain.append(derOf(certificate));
    check->verdict = judgeCertificate(chain, check->host, check->trustedHere);
    if (check->verdict->accepted)
        return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

asio::ssl::context makeTlsContext() {
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_verify_mode(asio::ssl::verify_peer);
    SSL_CTX_set_cert_verify_callback(context.native_handle(), &judgePeer, nullptr);
    return context;
}

// Asks the proxy for a tunnel to the request's host and port. The status of its answer, or
// 0 when none came in time.
unsigned openTunnel(asio::io_context& io, beast::tcp_stream& socket, const Request& request,
                    const Reading& reading) {
    const std::string authority =
        (request.host.find(':') != std::string::npos ? '[' + request.host + ']' : request.host) +
        ':' + std::to_string(request.port);
    http::request<http::empty_body> tunnel(http::verb::connect, authority, 11);
    tunnel.set(http::field::host, authority);
    tunnel.set(http::field::user_agent, "Tolvane");
    if (runStep(io, [&](auto handler) { http::async_write(socket, tunnel, std::move(handler)); }))
        return 0;
    http::response_parser<http::empty_body> parser;
    parser.skip(true); // the answer to CONNECT has no body
    parser.header_limit(static_cast<std::uint32_t>(HeaderLimit));
    beast::flat_buffer buffer(BufferLimit);
    const error_code ec = runStep(io, [&](auto handler) {
        http::async_read_header(socket, buffer, parser, std::move(handler));
    });
    reading.bufferedAtMost = std::max(reading.bufferedAtMost, buffer.size());
    if (ec)
        return 0;
    return parser.get().result_int();
}

// One request and its answer, with every phase under its deadline. `tls` is made on the first
// https:// request of a fetch. Fills in the result's proxy, and its certificate when that is
// refused.
Step fetchOnce(const Request& request, const QUrl& url, std::optional<asio::ssl::context>& tls,
               const FetchOptions& options, const TotalTime& time, FetchResult& result) {
    const Reading reading{time, result.bufferedAtMost};
    // The system's proxy settings may take a script or a search on the network to answer;
    // they get the deadline of a name lookup. Without a proxy named, the outcome is the
    // proxy's all the same.
    result.proxy.clear();
    const auto chosen =
        isLocalHost(url.host())
            ? std::make_optional(std::optional<ProxyServer>())
            : withDeadline([url] { return proxyForRequest(url); }, time.within(ResolveDeadline));
    if (!chosen)
        return time.over() ? Outcome::TimedOut : Outcome::Proxy;
    const std::optional<ProxyServer>& proxy = *chosen;
    result.proxy = proxy ? proxy->text() : QString();
    // Through a proxy, every failure before the server's own answer is the proxy's.
    const auto failed = [&](Outcome outcome) { return proxy ? Outcome::Proxy : outcome; };

    const Resolved resolved =
        proxy ? resolve(QUrl::toAce(proxy->host).toStdString(), proxy->port, time)
              : resolve(request.host, request.port, time);
    if (resolved.endpoints.empty())
        return failed(resolved.late ? Outcome::TimedOut : Outcome::Unreachable);
    asio::io_context io;
    const auto connect = [&](beast::tcp_stream& socket) -> std::optional<Outcome> {
        // The connection, a proxy's tunnel and the TLS handshake share this deadline.
        socket.expires_after(time.within(ConnectDeadline));
        if (const error_code ec = runStep(io, [&](auto handler) {
                socket.async_connect(resolved.endpoints, std::move(handler));
            }))
            return failed(ec == beast::error::timeout ? Outcome::TimedOut : Outcome::Unreachable);
        return std::nullopt;
    };

    if (!request.tls) {
        beast::tcp_stream stream(io);
        if (const auto failure = connect(stream))
            return *failure;
        // A proxy takes the whole address as the target.
        const std::string target =
            proxy ? "http://" + request.hostHeader + request.target : request.target;
        Step step = exchange(io, stream, request, target, reading);
        if (const auto* answer = std::get_if<Answer>(&step);
            proxy && answer && answer->status == 407) {
            result.status = 407; // the proxy wants a login the program does not have
            return Outcome::Proxy;
        }
        return step;
    }

    if (!tls)
        tls.emplace(makeTlsContext());
    beast::ssl_stream<beast::tcp_stream> stream(io, *tls);
    SSL* ssl = stream.native_handle();
    error_code notAnAddress;
    asio::ip::make_address(request.host, notAnAddress);
    // The server name is sent unless the host is an address.
    if (notAnAddress && SSL_set_tlsext_host_name(ssl, request.host.c_str()) != 1)
        return Outcome::Broken;
    const auto [host, port] = certificatePlace(url);
    PeerCheck check{QString::fromStdString(request.host),
                    fingerprintsAt(options.trusted, host, port), std::nullopt};
    if (SSL_set_ex_data(ssl, peerCheckSlot(), &check) != 1)
        return Outcome::Broken;
    if (const auto failure = connect(beast::get_lowest_layer(stream)))
        return *failure;
    if (proxy) {
        const unsigned status = openTunnel(io, beast::get_lowest_layer(stream), request, reading);
        if (status < 200 || status > 299) {
            result.status = static_cast<int>(status);
            return Outcome::Proxy;
        }
    }
    if (const error_code ec = runStep(io, [&](auto handler) {
            stream.async_handshake(asio::ssl::stream_base::client, std::move(handler));
        })) {
        if (check.verdict && !check.verdict->accepted) {
            result.certificate = *check.verdict;
            return Outcome::Certificate;
        }
        return outcomeOf(ec);
    }
    return exchange(io, stream, request, request.target, reading);
}

FetchResult fetch(const QString& weburl, const FetchOptions& options) {
    FetchResult result;
    QUrl url(weburl);
    std::vector<Request> sent;
    std::optional<asio::ssl::context> tls;
    const TotalTime time(options.deadline);
    for (;;) {
        result.url = url;
        result.outcome = Outcome::Broken;
        const std::optional<Request> request = parseUrl(url);
        // Asking again for an address already asked for in this fetch would go round forever.
        if (!request || std::find(sent.begin(), sent.end(), *request) != sent.end())
            return result; // Broken
        sent.push_back(*request);

        result.status = 0;
        const Step step = fetchOnce(*request, url, tls, options, time, result);
        if (const auto* failure = std::get_if<Outcome>(&step)) {
            // Whatever a phase cut short when the whole fetch ran out of time, it was the time.
            result.outcome =
                time.over() && *failure != Outcome::Certificate ? Outcome::TimedOut : *failure;
            return result;
        }
        const Answer& answer = std::get<Answer>(step);
        result.status = static_cast<int>(answer.status);
        if (answer.status == 200) {
            result.outcome = Outcome::Page;
            result.text = AnsiCodec::decode(
                QByteArray(answer.body.data(), static_cast<qsizetype>(answer.body.size())),
                answer.charset);
            return result;
        }
        result.outcome = Outcome::Status;
        if (!isRedirect(answer.status) || answer.location.empty())
            return result;
        if (sent.size() > RedirectLimit) { // this was one redirect too many
            result.outcome = Outcome::Broken;
            return result;
        }
        url = url.resolved(QUrl(QString::fromUtf8(answer.location.data(),
                                                  static_cast<qsizetype>(answer.location.size()))));
    }
}

} // namespace

FetchResult fetchPage(const QString& weburl, const FetchOptions& options) {
    try {
        return fetch(weburl, options);
    } catch (...) {
        FetchResult failed;
        failed.url = QUrl(weburl);
        return failed;
    }
}

} // namespace tolvane
