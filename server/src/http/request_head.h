#pragma once
// Reading a request: the limits every connection puts on its parser, and the
// answer to a request that could not be read.
#include <boost/beast/http/parser.hpp>
#include <optional>

#include "http/message.h"

namespace velmor::http {

using RequestParser = bhttp::request_parser<bhttp::string_body>;

inline constexpr std::size_t max_head_bytes = 16 * 1024;

// Readies a fresh parser for the next request: the head is limited; the body stays
// open until the route, and with it the body limit, is known.
void prepare_parser(RequestParser& parser);

// The answer to a request the parser gave up on: 431 for a head over the limit,
// 413 for a body over the route's limit, 400 for anything that breaks HTTP.
// Nothing when the client went away or went quiet: there is no one to answer.
std::optional<Response> refusal_for(const boost::system::error_code& ec);

}  // namespace velmor::http
