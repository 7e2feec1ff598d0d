#include "http/context.h"

#include "http/ids.h"

namespace velmor::http {

namespace {
constexpr std::size_t kMaxPathIdChars = 200;
}  // namespace

const Scope& RequestContext::scope() const {
  if (!principal || !principal->scope) throw HttpError(Status::forbidden, "Önce bir işletme seçin.");
  return *principal->scope;
}

json RequestContext::json_body() const {
  auto body = json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw HttpError(Status::bad_request, "Geçersiz istek.");
  return body;
}

std::string RequestContext::param(const std::string& name) const {
  auto it = params.find(name);
  if (it == params.end()) return std::string();
  // Every path parameter is an id; a decoded NUL or control character never is one.
  if (!is_id(it->second, kMaxPathIdChars)) throw HttpError(Status::bad_request, "Geçersiz kimlik.");
  return it->second;
}

}  // namespace velmor::http
