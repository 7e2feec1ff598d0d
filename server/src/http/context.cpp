#include "http/context.h"

namespace velmor::http {

const Scope& RequestContext::scope() const {
  if (!principal || !principal->scope) throw HttpError(Status::forbidden, "Önce bir işletme seçin.");
  return *principal->scope;
}

bool RequestContext::acts_as_owner() const {
  return principal && principal->scope && (principal->scope->role_code == "owner" || principal->owner_unlocked);
}

json RequestContext::json_body() const {
  auto body = json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw HttpError(Status::bad_request, "Geçersiz istek.");
  return body;
}

std::string RequestContext::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

}  // namespace velmor::http
