#pragma once
// What a handler knows about the request it answers.
#include <map>
#include <optional>
#include <string>

#include "http/message.h"

namespace velmor::http {

// The chosen business of a login session, already checked against the user's memberships.
struct Scope {
  std::string restaurant_id;
  std::optional<std::string> branch_id;
  std::string role_code;  // the user's role in that restaurant
};

// Who is logged in (from the access cookie).
struct Principal {
  std::string user_id;
  std::string session_id;
  std::optional<Scope> scope;
  // The owner of the scope's restaurant unlocked a screen of this login session with
  // their PIN (a valid operator token came with the request).
  bool owner_unlocked = false;
};

struct RequestContext {
  Request request;
  std::string path;                              // decoded path without the query
  std::map<std::string, std::string> query;      // decoded query parameters
  std::map<std::string, std::string> params;     // decoded {name} segments of the route
  std::string remote_address;                    // client IP as text (see ClientAddress)
  std::optional<Principal> principal;            // set when the login cookie is valid

  // The scope of a route registered with Access::restaurant (always present there).
  const Scope& scope() const;
  const std::string& restaurant_id() const { return scope().restaurant_id; }
  // The restaurant's owner acts: the account is the owner's, or the owner unlocked this
  // session's screen with their PIN. The one check behind every management write.
  bool acts_as_owner() const;

  // The body as a JSON object; 400 "Geçersiz istek." when it is not one.
  json json_body() const;
  // A path parameter by name (empty when absent); 400 "Geçersiz kimlik." when it is not an id.
  std::string param(const std::string& name) const;
};

}  // namespace velmor::http
