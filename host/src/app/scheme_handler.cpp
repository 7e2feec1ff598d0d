/*
 * Registers the velmor scheme and serves the built-in files for the host app. requestStarted
 * rejects every other host and every method other than GET and HEAD. It then looks the decoded
 * path up among the embedded files, decompresses the match and replies with its bytes and a
 * content type taken from the file's stored path.
 */
#include "app/scheme_handler.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "core/embedded_files.h"

namespace velmor {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != QLatin1String(kAppHost)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (job->requestMethod() != "GET" && job->requestMethod() != "HEAD") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Fully decoded, so a percent-encoded request path such as one with %20 matches a stored path
  // containing a space.
  const std::string path = url.path(QUrl::FullyDecoded).toStdString();
  const EmbeddedFile* file = find_file(built_in_files(), path);
  if (!file) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto bytes = decompress(*file);
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // Parented to the job, so the buffer is freed along with the job.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  buffer->open(QIODevice::ReadOnly);
  const auto type = content_type_for(file->path);
  job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
}

}  // namespace velmor
