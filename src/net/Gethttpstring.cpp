#include "net/Gethttpstring.h"

#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QUrl>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

// How long each phase of a fetch may take.
constexpr auto ResolveDeadline = 300ms;
constexpr auto ConnectDeadline = 2000ms; // for all the addresses of the name together
constexpr auto SendDeadline = 500ms;
// Bounds every single wait for answer bytes, not the whole answer: a server that sends its
// answer in pieces gets 500 ms for each piece, so a trickle with pauses shorter than that
// arrives however long it takes in total, while one pause longer than that fails the fetch.
constexpr auto ReceiveDeadline = 500ms;

constexpr std::uint64_t BodyLimit = 16u * 1024u * 1024u;
constexpr std::size_t ReadChunk = 64u * 1024u;

// At most this many redirects are followed; one more answer that redirects fails the fetch.
constexpr std::size_t RedirectLimit = 10;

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

// Looks the name up on a thread of its own, so that a slow name server delays the fetch by
// no more than the deadline: the lookup itself cannot be interrupted, and an io_context's
// resolver would wait for it when torn down. A lookup that outlives the deadline finishes on
// its own and only then frees its state.
std::vector<tcp::endpoint> resolve(const Request& request) {
    error_code ec;
    const asio::ip::address literal = asio::ip::make_address(request.host, ec);
    if (!ec)
        return {tcp::endpoint(literal, request.port)};

    struct Lookup {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::vector<tcp::endpoint> endpoints;
    };
    const auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host = request.host, port = std::to_string(request.port)] {
        std::vector<tcp::endpoint> found;
        try {
            asio::io_context io;
            tcp::resolver resolver(io);
            error_code error;
            // No "address configured" flag: on a machine with only a loopback interface it
            // would hide the addresses of localhost.
            const auto results =
                resolver.resolve(host, port, tcp::resolver::numeric_service, error);
            if (!error)
                for (const auto& entry : results)
                    found.push_back(entry.endpoint());
        } catch (...) {
        }
        const std::lock_guard lock(lookup->mutex);
        lookup->endpoints = std::move(found);
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_for(lock, ResolveDeadline, [&] { return lookup->done; }))
        return {};
    return std::move(lookup->endpoints);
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

QByteArray charsetOf(const beast::string_view contentType) {
    const QByteArrayList parts =
        QByteArray(contentType.data(), static_cast<qsizetype>(contentType.size())).split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// What a fetch needs of one answer: the whole of it for status 200, the header alone otherwise.
struct Answer {
    unsigned status = 0;
    std::string location;
    std::string contentType;
    std::string body;
};

bool isRedirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool connect(asio::io_context& io, beast::tcp_stream& stream,
             const std::vector<tcp::endpoint>& endpoints) {
    return !runStep(io, [&](auto handler) { stream.async_connect(endpoints, std::move(handler)); });
}

// Sends the request and reads its answer over a connected stream, plain or TLS.
template <class Stream>
std::optional<Answer> exchange(asio::io_context& io, Stream& stream, const Request& request) {
    beast::tcp_stream& socket = beast::get_lowest_layer(stream);

    http::request<http::empty_body> get(http::verb::get, request.target, 11);
    get.set(http::field::host, request.hostHeader);
    get.set(http::field::user_agent, "Tolvane");
    get.set(http::field::connection, "close");
    socket.expires_after(SendDeadline);
    if (runStep(io, [&](auto handler) { http::async_write(stream, get, std::move(handler)); }))
        return std::nullopt;

    http::response_parser<http::string_body> parser;
    parser.body_limit(BodyLimit);
    beast::flat_buffer buffer;
    const auto headerOnly = [&] {
        const auto& response = parser.get();
        return Answer{response.result_int(), std::string(response[http::field::location]), {}, {}};
    };
    while (!parser.is_done()) {
        std::size_t received = 0;
        socket.expires_after(ReceiveDeadline);
        error_code ec = runStep(io, [&](auto handler) {
            stream.async_read_some(
                buffer.prepare(ReadChunk),
                [&received, handler](const error_code& error, std::size_t n) mutable {
                    received = n;
                    handler(error);
                });
        });
        buffer.commit(received);
        // Whatever arrived before an error is still parsed: an answer whose end is marked
        // only by the server closing the connection ends with "end of stream".
        while (buffer.size() != 0 && !parser.is_done()) {
            error_code parseError;
            const std::size_t used = parser.put(buffer.data(), parseError);
            buffer.consume(used);
            if (parseError == http::error::need_more || (!parseError && used == 0))
                break;
            if (parseError)
                return std::nullopt;
            if (parser.is_header_done() && parser.get().result_int() != 200)
                return headerOnly();
        }
        if (parser.is_done())
            break;
        // A TLS server that closes without saying goodbye is closing all the same; a body cut
        // short is still caught by its length.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
            if (!parser.got_some()) // closed without a word
                return std::nullopt;
            parser.put_eof(ec);
            if (ec)
                return std::nullopt;
        } else if (ec) {
            return std::nullopt;
        }
    }

    if (parser.get().result_int() != 200)
        return headerOnly();
    http::response<http::string_body> response = parser.release();
    return Answer{
        200, {}, std::string(response[http::field::content_type]), std::move(response.body())};
}

// Trusts what the system trusts; OpenSSL's SSL_CERT_FILE and SSL_CERT_DIR change that.
asio::ssl::context makeTlsContext() {
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_default_verify_paths();
    context.set_verify_mode(asio::ssl::verify_peer);
    return context;
}

// Sends the server name (unless it is an address) and has the certificate checked against the
// host, as part of verifying its chain.
bool expectPeer(SSL* ssl, const std::string& host) {
    error_code ec;
    asio::ip::make_address(host, ec);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (!ec)
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

// One request and its answer, with every phase under its deadline. `tls` is made on the first
// https:// request of a fetch.
std::optional<Answer> fetchOnce(const Request& request, std::optional<asio::ssl::context>& tls) {
    const std::vector<tcp::endpoint> endpoints = resolve(request);
    if (endpoints.empty())
        return std::nullopt;
    asio::io_context io;
    if (!request.tls) {
        beast::tcp_stream stream(io);
        stream.expires_after(ConnectDeadline);
        if (!connect(io, stream, endpoints))
            return std::nullopt;
        return exchange(io, stream, request);
    }

    if (!tls)
        tls.emplace(makeTlsContext());
    beast::ssl_stream<beast::tcp_stream> stream(io, *tls);
    if (!expectPeer(stream.native_handle(), request.host))
        return std::nullopt;
    // The handshake is part of connecting and shares its deadline.
    beast::get_lowest_layer(stream).expires_after(ConnectDeadline);
    if (!connect(io, beast::get_lowest_layer(stream), endpoints) || runStep(io, [&](auto handler) {
            stream.async_handshake(asio::ssl::stream_base::client, std::move(handler));
        }))
        return std::nullopt;
    return exchange(io, stream, request);
}

QString fetch(const QString& weburl) {
    QUrl url(weburl);
    std::vector<Request> sent;
    std::optional<asio::ssl::context> tls;
    for (;;) {
        const std::optional<Request> request = parseUrl(url);
        // Asking again for an address already asked for in this fetch would go round forever.
        if (!request || std::find(sent.begin(), sent.end(), *request) != sent.end())
            return QString::fromUtf16(SiteMissingText);
        sent.push_back(*request);

        const std::optional<Answer> answer = fetchOnce(*request, tls);
        if (!answer)
            return QString::fromUtf16(SiteMissingText);
        if (answer->status == 200)
            return AnsiCodec::decode(
                QByteArray(answer->body.data(), static_cast<qsizetype>(answer->body.size())),
                charsetOf(answer->contentType));
        if (!isRedirect(answer->status) || answer->location.empty())
            return QString::fromUtf16(PageMissingText);
        if (sent.size() > RedirectLimit) // this was one redirect too many
            return QString::fromUtf16(SiteMissingText);
        url = url.resolved(QUrl(QString::fromUtf8(
            answer->location.data(), static_cast<qsizetype>(answer->location.size()))));
    }
}

} // namespace

QString Gethttpstring(const QString& weburl) {
    try {
        return fetch(weburl);
    } catch (...) {
        return QString::fromUtf16(SiteMissingText);
    }
}

} // namespace tolvane
