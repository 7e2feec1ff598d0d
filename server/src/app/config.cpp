/*
 * Reads the server settings from environment variables and then from command-line flags. One table
 * pairs each VELMOR_ variable with its flag and a function that checks a value and stores it in
 * Config, so both sources get the same validation and a flag overrides the environment. Flags that
 * match are removed from the arguments, leaving the command's own options to the caller. Config's
 * own methods split the listen address into host and port and build the base URL used in links
 * from them.
 */
#include "app/config.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

#include "http/client_address.h"

namespace velmor::app {

std::string Config::host() const {
  // Splits at the last colon, so '[::1]:8080' gives '[::1]', and the square brackets are then
  // removed to give ::1; without a colon the whole string is the host, and an empty host, as in
  // ':8080', falls back to 127.0.0.1.
  auto colon = listen.rfind(':');
  std::string h = colon == std::string::npos ? listen : listen.substr(0, colon);
  if (h.size() > 1 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h.empty() ? "127.0.0.1" : h;
}

unsigned short Config::port() const {
  auto colon = listen.rfind(':');
  if (colon == std::string::npos) return 3001;
  return static_cast<unsigned short>(std::stoi(listen.substr(colon + 1)));
}

std::string Config::base_url() const {
  if (!public_url.empty()) return public_url;
  std::string h = host();
  if (h == "0.0.0.0" || h == "::") h = "127.0.0.1";
  if (h.find(':') != std::string::npos) h = "[" + h + "]";
  return std::string(tls() ? "https://" : "http://") + h + ":" + std::to_string(port());
}

namespace {

// One row of the settings table: the environment variable, its flag, and the function that checks
// a value and stores it in Config, throwing std::invalid_argument when it refuses.
struct Setting {
  const char* env;
  const char* flag;
  std::function<void(Config&, const std::string&)> apply;
};

bool parse_bool(const std::string& v, const char* name) {
  // Only these eight exact lowercase words are accepted; 'TRUE', 'y' or an empty flag value throw
  // with the setting's name.
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  throw std::invalid_argument(std::string(name) + " true ya da false olmalı");
}

std::size_t parse_count(const std::string& v, const char* name) {
  // At most six digits, so the result stays within 0 to 999999 and cannot overflow; once a
  // non-digit is seen ok stays false and later digits are ignored. Example: '256' builds 2, 25,
  // 256.
  std::size_t n = 0;
  bool ok = !v.empty() && v.size() <= 6;
  for (char ch : v) {
    ok = ok && ch >= '0' && ch <= '9';
    if (ok) n = n * 10 + static_cast<std::size_t>(ch - '0');
  }
  if (!ok) throw std::invalid_argument(std::string(name) + " 0 ile 999999 arasında bir sayı olmalı");
  return n;
}

const std::vector<Setting>& settings() {
  // Built once on first call. A setter runs for every occurrence, so a repeated setting ends with
  // its last value, except VELMOR_ALLOWED_ORIGINS, which adds each value to the set, from the
  // environment and from flags alike.
  static const std::vector<Setting> list = {
      {"VELMOR_LISTEN", "--listen",
       [](Config& c, const std::string& v) {
         // The address is stored first and then port() is tried on it, so a listen value whose
         // port part has no digits is refused while the settings load rather than when the server
         // starts.
         c.listen = v;
         try {
           (void)c.port();
         } catch (...) {
           throw std::invalid_argument("VELMOR_LISTEN adres:port biçiminde olmalı");
         }
       }},
      {"VELMOR_DATABASE_URL", "--database-url", [](Config& c, const std::string& v) { c.database_url = v; }},
      {"VELMOR_ALLOWED_ORIGINS", "--allowed-origins",
       [](Config& c, const std::string& v) {
         // Splits on commas, including the empty piece after a trailing comma; the loop ends once
         // i passes the end of the string. Each piece loses leading spaces and trailing spaces and
         // slashes, so ' A/, B' adds A and B.
         size_t i = 0;
         while (i <= v.size()) {
           auto comma = v.find(',', i);
           if (comma == std::string::npos) comma = v.size();
           std::string o = v.substr(i, comma - i);
           while (!o.empty() && o.front() == ' ') o.erase(0, 1);
           while (!o.empty() && (o.back() == ' ' || o.back() == '/')) o.pop_back();
           if (!o.empty()) c.allowed_origins.insert(o);
           i = comma + 1;
         }
       }},
      {"VELMOR_COOKIE_SAMESITE", "--cookie-samesite",
       [](Config& c, const std::string& v) {
         // The test is case-sensitive: only these three spellings pass.
         if (v != "None" && v != "Lax" && v != "Strict")
           throw std::invalid_argument("VELMOR_COOKIE_SAMESITE None, Lax ya da Strict olmalı");
         c.cookies.same_site = v;
       }},
      {"VELMOR_COOKIE_SECURE", "--cookie-secure",
       [](Config& c, const std::string& v) { c.cookies.secure = parse_bool(v, "VELMOR_COOKIE_SECURE"); }},
      {"VELMOR_STATIC_DIR", "--static-dir", [](Config& c, const std::string& v) { c.static_dir = v; }},
      {"VELMOR_TLS_CERT", "--tls-cert", [](Config& c, const std::string& v) { c.tls_cert = v; }},
      {"VELMOR_TLS_KEY", "--tls-key", [](Config& c, const std::string& v) { c.tls_key = v; }},
      {"VELMOR_THREADS", "--threads",
       [](Config& c, const std::string& v) {
         // atoi reads a leading number and gives 0 when there is none, so a value such as 'abc' is
         // refused by the 1 to 64 check.
         int n = std::atoi(v.c_str());
         if (n < 1 || n > 64) throw std::invalid_argument("VELMOR_THREADS 1 ile 64 arasında olmalı");
         c.threads = n;
       }},
      {"VELMOR_DEMO_EMAIL", "--demo-email", [](Config& c, const std::string& v) { c.demo_email = v; }},
      {"VELMOR_PUBLIC_URL", "--public-url", [](Config& c, const std::string& v) { c.public_url = v; }},
      {"VELMOR_PLATFORM_STAND_IN", "--platform-stand-in",
       [](Config& c, const std::string& v) { c.platform_stand_in = parse_bool(v, "VELMOR_PLATFORM_STAND_IN"); }},
      {"VELMOR_DEMO_SALES", "--demo-sales",
       [](Config& c, const std::string& v) { c.demo_sales = parse_bool(v, "VELMOR_DEMO_SALES"); }},
      {"VELMOR_PLATFORM_STAND_IN_DROP", "--platform-stand-in-drop",
       [](Config& c, const std::string& v) {
         // An empty value is accepted and stored; only a flag can pass one, since load_config
         // skips empty environment variables.
         if (!v.empty() && v != "before" && v != "after" && v != "alternate")
           throw std::invalid_argument("VELMOR_PLATFORM_STAND_IN_DROP before, after ya da alternate olmalı");
         c.platform_stand_in_drop = v;
       }},
      {"VELMOR_TRUSTED_PROXIES", "--trusted-proxies",
       [](Config& c, const std::string& v) {
         // Unlike the origins, the proxy list is replaced, so a --trusted-proxies flag overrides
         // the variable instead of adding to it.
         c.trusted_proxies.clear();
         for (size_t i = 0; i <= v.size();) {
           auto comma = std::min(v.find(',', i), v.size());
           auto a = v.substr(i, comma - i);
           // For an all-space piece find_first_not_of gives npos and erase(0, npos) empties it; on
           // the empty string npos + 1 wraps to 0, so the second erase removes nothing and the
           // piece is skipped.
           a.erase(0, a.find_first_not_of(' '));
           a.erase(a.find_last_not_of(' ') + 1);
           if (!a.empty()) c.trusted_proxies.push_back(a);
           i = comma + 1;
         }
         http::ClientAddress check(c.trusted_proxies);  // refuses a bad address at start
       }},
      {"VELMOR_MAX_CONNECTIONS", "--max-connections",
       [](Config& c, const std::string& v) { c.max_connections = parse_count(v, "VELMOR_MAX_CONNECTIONS"); }},
      {"VELMOR_MAX_CONNECTIONS_PER_ADDRESS", "--max-connections-per-address",
       [](Config& c, const std::string& v) {
         c.max_connections_per_address = parse_count(v, "VELMOR_MAX_CONNECTIONS_PER_ADDRESS");
       }},
  };
  return list;
}

}  // namespace

Config load_config(std::vector<std::string>& args) {
  Config c;
  // The environment comes first, in table order, skipping unset and empty variables; flags are
  // applied afterwards, so a flag wins over its variable.
  for (const auto& s : settings())
    if (const char* v = std::getenv(s.env); v && *v) s.apply(c, v);
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool used = false;
    // The first matching flag takes the argument: the exact form consumes the next argument as its
    // value, the '=' form takes the rest of the same argument.
    for (const auto& s : settings()) {
      std::string flag = s.flag;
      if (a == flag) {
        if (i + 1 >= args.size()) throw std::invalid_argument(flag + " bir değer bekliyor");
        s.apply(c, args[++i]);
        used = true;
      } else if (a.rfind(flag + "=", 0) == 0) {
        s.apply(c, a.substr(flag.size() + 1));
        used = true;
      }
      if (used) break;
    }
    // Arguments that match no flag are kept in their order for the command's own parsing.
    if (!used) rest.push_back(a);
  }
  args = rest;
  // TLS needs both files or neither; the test runs after every source has been applied, so the
  // certificate may come from the environment and the key from a flag.
  if (c.tls_cert.empty() != c.tls_key.empty())
    throw std::invalid_argument("HTTPS için VELMOR_TLS_CERT ve VELMOR_TLS_KEY birlikte verilmeli");
  return c;
}

std::string config_help() {
  // run prints this after each command's own help text.
  return "Ayarlar (ortam değişkeni ya da aynı adlı seçenek; seçenek önceliklidir):\n"
         "  VELMOR_LISTEN          --listen ADRES:PORT      dinleme adresi (127.0.0.1:3001)\n"
         "  VELMOR_DATABASE_URL    --database-url URL       sqlite:var/velmor.db ya da postgresql://…\n"
         "  VELMOR_ALLOWED_ORIGINS --allowed-origins A,B    ek izinli kökenler (velmor://app, :5173 ve\n"
         "                                                  sunucunun kendi kökeni her zaman izinli)\n"
         "  VELMOR_COOKIE_SAMESITE --cookie-samesite None|Lax|Strict   (None)\n"
         "  VELMOR_COOKIE_SECURE   --cookie-secure true|false          (true)\n"
         "  VELMOR_STATIC_DIR      --static-dir KLASÖR      sunulan arayüz (ui/dist)\n"
         "  VELMOR_TLS_CERT        --tls-cert DOSYA         HTTPS sertifikası (PEM, zincir)\n"
         "  VELMOR_TLS_KEY         --tls-key DOSYA          HTTPS anahtarı (PEM)\n"
         "  VELMOR_THREADS         --threads N              iş parçacığı sayısı (4)\n"
         "  VELMOR_PUBLIC_URL      --public-url URL         bağlantılarda kullanılan adres\n"
         "  VELMOR_DEMO_EMAIL      --demo-email E-POSTA     demo yönetici e-postası\n"
         "  VELMOR_PLATFORM_STAND_IN --platform-stand-in true|false  deneme platform siparişleri (false)\n"
         "  VELMOR_DEMO_SALES      --demo-sales true|false  demo-sales komutuna izin (false)\n"
         "  VELMOR_PLATFORM_STAND_IN_DROP --platform-stand-in-drop before|after|alternate  deneme platformu bağlantıyı düşürür\n"
         "  VELMOR_TRUSTED_PROXIES --trusted-proxies A,B    X-Forwarded-For'una güvenilen vekil sunucular\n"
         "                                                  (IP adresleri; yoksa hiçbiri)\n"
         "  VELMOR_MAX_CONNECTIONS --max-connections N      aynı anda açık bağlantı (0: dosya sınırından)\n"
         "  VELMOR_MAX_CONNECTIONS_PER_ADDRESS --max-connections-per-address N\n"
         "                                                  tek adresten açık bağlantı (256; 0: sınırsız)\n"
         "  VELMOR_DEMO_PASSWORD   (yalnızca ortam)         demo şifresi; yoksa üretilir\n";
}

}  // namespace velmor::app
