/*
 * Parses through nlohmann's callback parser, throwing out of the callback once depth passes
 * max_depth, and turns every kind of failure into the same 400 with the caller's text.
 */
#include "http/json_body.h"

#include "http/message.h"

namespace velmor::http {

namespace {
struct TooDeep {};
}  // namespace

nlohmann::ordered_json parse_json_object(const std::string& body, int max_depth, const char* refusal) {
  using ojson = nlohmann::ordered_json;
  ojson::parser_callback_t guard = [max_depth](int depth, ojson::parse_event_t, ojson&) {
    if (depth > max_depth) throw TooDeep{};
    return true;
  };
  try {
    // With exceptions off, bad syntax gives a discarded value instead of throwing parse_error; the
    // callback keeps every value, so only the depth guard can stop it.
    auto parsed = ojson::parse(body, guard, false);
    if (parsed.is_discarded() || !parsed.is_object()) throw HttpError(Status::bad_request, refusal);
    return parsed;
  } catch (const TooDeep&) {
    throw HttpError(Status::bad_request, refusal);
  }
}

}  // namespace velmor::http
