#pragma once

#include <QByteArray>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <string>

namespace tolvane {

// Reads one HTTP answer from its bytes as they arrive, within the bounds of FetchLimits.h:
// for status 200 the whole answer, for any other status its header alone. Holds no connection,
// so what it makes of any bytes can be tried without a server.
class AnswerReader final {
public:
    enum class State {
        More,   // wants more bytes
        Done,   // the answer (or, for a status other than 200, its header) is complete
        Broken, // not HTTP, cut short, or over a bound
    };

    AnswerReader();
    AnswerReader(const AnswerReader&) = delete;
    AnswerReader& operator=(const AnswerReader&) = delete;

    // Room for the next read: at most one read's worth, never beyond the buffer's bound.
    boost::asio::mutable_buffer prepare();
    // `size` bytes arrived in the room prepare() gave.
    State commit(std::size_t size);
    // The server closed the connection: an answer whose end only that marks is complete.
    State end();

    unsigned status() const;
    std::string location() const;
    // The charset the Content-Type header declares; empty when it declares none.
    QByteArray charset() const;
    // The body of a status-200 answer, once Done.
    std::string takeBody();
    // The most bytes the reader held at once that the parser had not taken yet.
    std::size_t bufferedAtMost() const { return m_bufferedAtMost; }

private:
    State parse();

    boost::beast::http::response_parser<boost::beast::http::string_body> m_parser;
    boost::beast::flat_buffer m_buffer;
    std::size_t m_bufferedAtMost = 0;
    State m_state = State::More;
};

} // namespace tolvane
