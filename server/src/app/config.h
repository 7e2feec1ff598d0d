#pragma once
// Server settings: environment variables, each overridden by the matching flag
// (VELMOR_LISTEN ↔ --listen, …). Passwords are never flags.
#include <set>
#include <string>
#include <vector>

#include "http/cookies.h"

namespace velmor::app {

struct Config {
  std::string listen = "127.0.0.1:3001";            // VELMOR_LISTEN, --listen
  std::string database_url = "sqlite:var/velmor.db"; // VELMOR_DATABASE_URL, --database-url
  std::set<std::string> allowed_origins;            // VELMOR_ALLOWED_ORIGINS, --allowed-origins (comma list)
  http::CookiePolicy cookies;                       // VELMOR_COOKIE_SAMESITE / VELMOR_COOKIE_SECURE
  std::string static_dir = "ui/dist";               // VELMOR_STATIC_DIR, --static-dir
  std::string tls_cert;                             // VELMOR_TLS_CERT, --tls-cert
  std::string tls_key;                              // VELMOR_TLS_KEY, --tls-key
  int threads = 4;                                  // VELMOR_THREADS, --threads
  std::string demo_email;                           // VELMOR_DEMO_EMAIL, --demo-email
  std::string public_url;                           // VELMOR_PUBLIC_URL, --public-url (links)
  bool platform_stand_in = false;                   // VELMOR_PLATFORM_STAND_IN, --platform-stand-in (trial orders)
  bool demo_sales = false;                          // VELMOR_DEMO_SALES, --demo-sales (demo-sales command)
  // VELMOR_PLATFORM_STAND_IN_DROP, --platform-stand-in-drop: the stand-in platform loses the
  // connection "before" or "after" taking each status change, or on every second one
  // ("alternate"); empty: never. For trying the forwarding's retries.
  std::string platform_stand_in_drop;
  std::vector<std::string> trusted_proxies;         // VELMOR_TRUSTED_PROXIES, --trusted-proxies (comma list)
  std::size_t max_connections = 0;                  // VELMOR_MAX_CONNECTIONS, --max-connections (0: from the file limit)
  std::size_t max_connections_per_address = 256;    // VELMOR_MAX_CONNECTIONS_PER_ADDRESS, --max-connections-per-address (0: none)

  std::string host() const;
  unsigned short port() const;
  bool tls() const { return !tls_cert.empty() || !tls_key.empty(); }
  // The address people open: public_url, or the listen address.
  std::string base_url() const;
};

// Reads the environment, then consumes the known flags of args; the rest stays in args.
// Throws std::invalid_argument with a Turkish message for a bad value.
Config load_config(std::vector<std::string>& args);

// Help text for the settings, shared by every command's --help.
std::string config_help();

}  // namespace velmor::app
