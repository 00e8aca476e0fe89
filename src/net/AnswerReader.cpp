#include "net/AnswerReader.h"

#include "net/FetchLimits.h"

#include <QByteArrayList>

#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cstdint>

namespace tolvane {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using namespace fetchlimits;

// Whether the bytes the parser left over (a header, chunk header or trailer still without its
// end) stay within the bounds of a line and of a header.
bool withinLineLimits(const beast::flat_buffer& unparsed) {
    if (unparsed.size() > HeaderLimit)
        return false;
    const auto* bytes = static_cast<const char*>(unparsed.data().data());
    const auto* end = bytes + unparsed.size();
    for (const char* line = bytes; line != end;) {
        const char* next = std::find(line, end, '\n');
        if (static_cast<std::size_t>(next - line) > LineLimit)
            return false;
        line = next == end ? end : next + 1;
    }
    return true;
}

} // namespace

AnswerReader::AnswerReader() : m_buffer(BufferLimit) {
    m_parser.header_limit(static_cast<std::uint32_t>(HeaderLimit));
    m_parser.body_limit(BodyLimit);
}

boost::asio::mutable_buffer AnswerReader::prepare() {
    return m_buffer.prepare(std::min(ReadChunk, m_buffer.max_size() - m_buffer.size()));
}

AnswerReader::State AnswerReader::commit(std::size_t size) {
    if (m_state != State::More)
        return m_state;
    m_buffer.commit(size);
    m_bufferedAtMost = std::max(m_bufferedAtMost, m_buffer.size());
    m_state = parse();
    // A buffer full of what the parser cannot take yet can only grow over a bound.
    if (m_state == State::More && m_buffer.size() == m_buffer.max_size())
        m_state = State::Broken;
    return m_state;
}

AnswerReader::State AnswerReader::parse() {
    while (m_buffer.size() != 0 && !m_parser.is_done()) {
        beast::error_code error;
        const std::size_t used = m_parser.put(m_buffer.data(), error);
        m_buffer.consume(used);
        if (error == http::error::need_more || (!error && used == 0))
            break;
        if (error)
            return State::Broken;
        if (m_parser.is_header_done() && m_parser.get().result_int() != 200)
            return State::Done; // the header says all there is to know
    }
    if (m_parser.is_done())
        return State::Done;
    return withinLineLimits(m_buffer) ? State::More : State::Broken;
}

AnswerReader::State AnswerReader::end() {
    if (m_state != State::More)
        return m_state;
    if (!m_parser.got_some()) { // closed without a word
        m_state = State::Broken;
        return m_state;
    }
    beast::error_code error;
    m_parser.put_eof(error);
    m_state = !error && m_parser.is_done() ? State::Done : State::Broken;
    return m_state;
}

unsigned AnswerReader::status() const {
    return m_parser.is_header_done() ? m_parser.get().result_int() : 0;
}

std::string AnswerReader::location() const {
    return m_parser.is_header_done() ? std::string(m_parser.get()[http::field::location])
                                     : std::string();
}

QByteArray AnswerReader::charset() const {
    if (!m_parser.is_header_done())
        return {};
    const beast::string_view contentType = m_parser.get()[http::field::content_type];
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

std::string AnswerReader::takeBody() {
    return m_parser.is_done() ? std::move(m_parser.get().body()) : std::string();
}

} // namespace tolvane
