#include "http/context.h"

#include "http/json_body.h"
#include "http/ids.h"

namespace velmor::http {

namespace {
constexpr std::size_t kMaxPathIdChars = 200;
}  // namespace

const Scope& RequestContext::scope() const {
  if (!principal || !principal->scope) throw HttpError(Status::forbidden, "Önce bir işletme seçin.");
  return *principal->scope;
}

bool RequestContext::acts_as_owner() const {
  return principal && principal->scope && (principal->scope->role_code == "owner" || principal->owner_unlocked);
}

json RequestContext::json_body() const {
  // The same depth bound as every other body: no form of ours nests this deep.
  return json(parse_json_object(request.body(), 32, "Geçersiz istek."));
}

std::string RequestContext::param(const std::string& name) const {
  auto it = params.find(name);
  if (it == params.end()) return std::string();
  // Every path parameter is an id; a decoded NUL or control character never is one.
  if (!is_id(it->second, kMaxPathIdChars)) throw HttpError(Status::bad_request, "Geçersiz kimlik.");
  return it->second;
}

}  // namespace velmor::http
