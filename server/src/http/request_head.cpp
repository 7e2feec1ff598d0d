/*
 * Sets each parser's head and body limits and turns a parser error into the answer to send, or
 * into nothing when no answer makes sense.
 */
#include "http/request_head.h"

#include <boost/beast/http/error.hpp>
#include <limits>

namespace velmor::http {

void prepare_parser(RequestParser& parser) {
  parser.header_limit(max_head_bytes);
  // The body limit is set to the largest value so the parser does not stop before the route's own
  // limit is applied.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

std::optional<Response> refusal_for(const boost::system::error_code& ec) {
  using bhttp::error;
  // Only Beast HTTP errors are answered; errors of any other category, such as socket errors, get
  // nothing.
  if (ec.category() != bhttp::make_error_code(error::bad_method).category()) return std::nullopt;
  if (ec == error::header_limit) return error_response(Status::request_header_fields_too_large, "İstek başlığı çok büyük.");
  if (ec == error::body_limit) return error_response(Status::payload_too_large, "İstek çok büyük.");
  // The stream ended or the parser was not fed: the client is gone, not wrong.
  if (ec == error::end_of_stream || ec == error::partial_message || ec == error::need_more ||
      ec == error::need_buffer || ec == error::short_read || ec == error::stale_parser)
    return std::nullopt;
  return error_response(Status::bad_request, "Geçersiz istek.");
}

}  // namespace velmor::http
