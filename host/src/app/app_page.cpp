#include "app/app_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "app/scheme_handler.h"

namespace velmor {
namespace {

void open_outside(const QUrl& url) {
  static const QStringList kOutside{"http", "https", "mailto", "tel"};
  if (kOutside.contains(url.scheme())) QDesktopServices::openUrl(url);
}

}  // namespace

bool is_app_url(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kAppHost);
}

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  // window.open and target=_blank: never a second window of the program.
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    if (!is_app_url(request.requestedUrl())) open_outside(request.requestedUrl());
  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (is_app_url(url)) return true;
  if (!is_main_frame) {
    // Frames for the page's own generated documents (e.g. a PDF preview).
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("blob") || scheme == QLatin1String("data") || scheme == QLatin1String("about")) {
      return true;
    }
  }
  if (type == NavigationTypeLinkClicked || is_main_frame) open_outside(url);
  return false;
}

}  // namespace velmor
