/*
 * Builds the content security policy from the build settings and inserts it into a page as a meta
 * element. security_policy checks each configured origin through parse_origin, which throws
 * PolicyError. It then assembles the script, connect and image source lists, adding local
 * development servers when asked. with_policy_meta escapes the policy for an attribute value and
 * places the element right after the opening head tag, or at the document's start when there is
 * none.
 */
#include "core/security_policy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace velmor {
namespace {

struct Origin {
  std::string scheme;
  std::string authority;  // host[:port]
};

Origin parse_origin(std::string_view text, std::initializer_list<std::string_view> schemes) {
  std::string origin(text);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  auto sep = origin.find("://");
  if (sep == std::string::npos) throw PolicyError("origin without scheme: " + origin);
  Origin out{origin.substr(0, sep), origin.substr(sep + 3)};
  std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (std::find(schemes.begin(), schemes.end(), out.scheme) == schemes.end()) {
    throw PolicyError("origin with an unsupported scheme: " + origin);
  }
  bool clean = !out.authority.empty() &&
               std::all_of(out.authority.begin(), out.authority.end(), [](unsigned char c) {
                 return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
               });
  if (!clean) throw PolicyError("origin must be scheme://host[:port]: " + origin);
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

}  // namespace

std::string security_policy(const PolicySettings& settings) {
  auto api = parse_origin(settings.api_origin, {"http", "https"});
  // The realtime channel runs on the back end's host over WebSocket.
  std::string api_socket = (api.scheme == "https" ? "wss://" : "ws://") + api.authority;

  std::vector<std::string> script{"'self'", "'unsafe-inline'", "'unsafe-eval'"};
  std::vector<std::string> connect{"'self'"};
  // Development adds two script sources and eight connect sources: http and ws on ports 5173 and
  // 3001 for both localhost and 127.0.0.1.
  if (settings.development) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
      script.push_back(std::string("http://") + host + ":5173");
      for (const char* port : {":5173", ":3001"}) {
        connect.push_back(std::string("http://") + host + port);
        connect.push_back(std::string("ws://") + host + port);
      }
    }
  }
  connect.push_back(api.scheme + "://" + api.authority);
  connect.push_back(api_socket);

  std::vector<std::string> img{"'self'", "data:", "blob:"};
  // The picture origin must be https and allows its host plus any subdomain of it.
  if (!settings.picture_origin.empty()) {
    auto pictures = parse_origin(settings.picture_origin, {"https"});
    img.push_back("https://" + pictures.authority);
    img.push_back("https://*." + pictures.authority);
  }

  // Frames only for the page's own documents: a PDF made in the page is shown
  // from a blob of the page's origin.
  return "default-src 'self'; script-src " + join(script) + "; connect-src " + join(connect) +
         "; img-src " + join(img) + "; frame-src 'self' blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:";
}

std::string with_policy_meta(std::string_view html, std::string_view policy) {
  std::string escaped;
  // Only & and " are escaped, since the value sits inside double quotes.
  for (char c : policy) {
    if (c == '&') escaped += "&amp;";
    else if (c == '"') escaped += "&quot;";
    else escaped += c;
  }
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";

  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t at = std::string::npos;
  // The lower-cased copy has the same length, so its indices apply to the original. A match must
  // be followed by > or whitespace, which skips tags like <header>.
  for (std::size_t pos = lowered.find("<head"); pos != std::string::npos; pos = lowered.find("<head", pos + 1)) {
    char next = pos + 5 < lowered.size() ? lowered[pos + 5] : '\0';
    if (next == '>' || std::isspace(static_cast<unsigned char>(next))) {
      at = lowered.find('>', pos);
      if (at != std::string::npos) ++at;
      break;
    }
  }
  std::string out(html);
  if (at == std::string::npos) {
    // No <head>: the parser opens one for a leading <meta> anyway.
    auto doctype_end = lowered.rfind("<!doctype", 0) == 0 ? lowered.find('>') : std::string::npos;
    at = doctype_end == std::string::npos ? 0 : doctype_end + 1;
  }
  out.insert(at, meta);
  return out;
}

}  // namespace velmor
