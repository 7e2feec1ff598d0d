#pragma once
// Downloads the page starts (an <a download>, a blob or data address, a file
// from the back end) go into the user's download folder under a name that
// never overwrites an earlier file. The page hears the outcome as the event
// "download:done" or "download:failed" with {"fileName": …}; a failure also
// says {"reason": "refused"} for a source other than the built-in pages and
// the back end, else "failed".

#include <QObject>
#include <QSet>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace velmor {

class HostBridge;

class DownloadSaver : public QObject {
  Q_OBJECT
 public:
  DownloadSaver(QWebEngineProfile* profile, HostBridge* bridge, QObject* parent);

 private:
  void start(QWebEngineDownloadRequest* download);
  void tell(const char* event, const QString& file_name, const char* reason = nullptr);

  HostBridge* bridge_;
  QSet<QString> in_flight_;  // full paths being written, not yet on disk under their name
};

}  // namespace velmor
