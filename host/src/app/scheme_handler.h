#pragma once
// Serves the built-in interface files under velmor://app.

#include <QWebEngineUrlSchemeHandler>

namespace velmor {

inline constexpr char kScheme[] = "velmor";
inline constexpr char kAppHost[] = "app";

class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Before the application object exists: velmor:// is a secure, CORS-enabled
// host scheme, so velmor://app is a normal secure origin.
void register_app_scheme();

}  // namespace velmor
