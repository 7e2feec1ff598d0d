#include "app/app_page.h"

#include <QDesktopServices>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>

#include "app/dialog_answers.h"
#include "app/scheme_handler.h"
#include "core/origins.h"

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
  // The save dialog of the page (showSaveFilePicker) hands over the chosen file
  // for writing; only the built-in pages get that.
  connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [](QWebEngineFileSystemAccessRequest request) {
    if (is_app_url(request.origin())) request.accept();
    else request.reject();
  });
}

QStringList AppPage::chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                                 const QStringList& accepted_mime_types) {
  if (auto answer = test_dialog_answer()) return answer->cancelled ? QStringList{} : QStringList{answer->path};
  return QWebEnginePage::chooseFiles(mode, old_files, accepted_mime_types);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (is_app_url(url)) return true;
  // Frames for the page's own generated documents (a PDF preview).
  if (!is_main_frame && frame_allowed(url.toString(QUrl::FullyEncoded).toStdString())) return true;
  if (type == NavigationTypeLinkClicked || is_main_frame) open_outside(url);
  return false;
}

}  // namespace velmor
