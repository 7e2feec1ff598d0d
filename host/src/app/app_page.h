#pragma once
// The web page of the window: shows only the built-in origin; links to any
// other origin open in the system browser.

#include <QWebEnginePage>

namespace velmor {

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files,
                          const QStringList& accepted_mime_types) override;
};

bool is_app_url(const QUrl& url);

}  // namespace velmor
