/*
 * Sends each download the profile starts into the user's download folder, under a name that no
 * existing file and no unfinished download holds, and reports the outcome to the page through the
 * bridge. start refuses save-page downloads and any source download_allowed rejects. It then picks
 * a free name and reserves that full path in in_flight_ until the download finishes, so two
 * downloads with the same suggested name started together get different names. tell builds the
 * JSON payload for each outcome.
 */
#include "app/downloads.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <nlohmann/json.hpp>

#include "app/host_bridge.h"
#include "core/download_names.h"
#include "core/embedded_files.h"
#include "core/origins.h"

namespace velmor {
namespace {

QString download_folder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // With no download location the home folder is used, and mkpath makes sure the folder exists
  // before the download is pointed at it.
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  return folder;
}

}  // namespace

DownloadSaver::DownloadSaver(QWebEngineProfile* profile, HostBridge* bridge, QObject* parent)
    : QObject(parent), bridge_(bridge) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadSaver::start);
}

void DownloadSaver::start(QWebEngineDownloadRequest* download) {
  // The suggested name is cleaned by safe_download_name first, and this cleaned name is the one
  // reported even when the download is refused.
  const QString suggested =
      QString::fromStdString(safe_download_name(download->suggestedFileName().toStdString()));
  const std::string url = download->url().toString(QUrl::FullyEncoded).toStdString();
  if (download->isSavePageDownload() || !download_allowed(url, built_in_api_origin())) {
    download->cancel();
    tell("download:failed", suggested, "refused");
    return;
  }
  const QDir folder(download_folder());
  const QString name = QString::fromStdString(
      free_download_name(suggested.toStdString(), [this, &folder](const std::string& candidate) {
        const QString path = folder.filePath(QString::fromStdString(candidate));
        // A candidate is taken when a file already has that path or a running download reserved
        // it, since a running download may not yet be on disk under its name.
        return in_flight_.contains(path) || QFileInfo::exists(path);
      }));
  const QString path = folder.filePath(name);
  in_flight_.insert(path);
  download->setDownloadDirectory(folder.path());
  download->setDownloadFileName(name);
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path, name] {
    if (!download->isFinished()) return;
    // The reservation is dropped on any finish, completed or not, so a failed or cancelled
    // download frees its name.
    in_flight_.remove(path);
    if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
      tell("download:done", name);
    } else {
      tell("download:failed", name, "failed");
    }
  });
  // Accepted only after the folder and name are set.
  download->accept();
}

void DownloadSaver::tell(const char* event, const QString& file_name, const char* reason) {
  nlohmann::json payload{{"fileName", file_name.toStdString()}};
  if (reason) payload["reason"] = reason;
  bridge_->deliver_event(QString::fromLatin1(event), QString::fromStdString(payload.dump()));
}

}  // namespace velmor
