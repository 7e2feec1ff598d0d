#include "app/host_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QThreadPool>

#include "app/main_window.h"
#include "app/scheme_handler.h"

namespace velmor {
namespace {

// Printer work blocks on sockets and processes; a few slow printers must not
// hold up the others, so the pool is wider than the core count.
QThreadPool& worker_pool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(qApp);
    p->setMaxThreadCount(16);
    return p;
  }();
  return *pool;
}

}  // namespace

HostBridge::HostBridge(const CommandTable& commands, QWebEnginePage* page, MainWindow* window)
    : QObject(page), commands_(commands), page_(page), window_(window) {}

bool HostBridge::page_is_app() const {
  const QUrl url = page_->url();
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kAppHost);
}

void HostBridge::invoke(const QString& command, const QString& args_json, const QString& call_id) {
  if (!page_is_app()) {
    Q_EMIT reply(call_id, false, QStringLiteral("Komutlar yalnızca uygulamanın kendi sayfalarından çalışır."));
    return;
  }
  const std::string name = command.toStdString();
  const Command* found = commands_.find(name);
  if (!found) {
    auto failure = unknown_command(name);
    Q_EMIT reply(call_id, false, QString::fromStdString(failure.text));
    return;
  }
  if (found->runs_on == RunsOn::WindowThread) {
    auto result = run_command(*found, name, args_json.toStdString());
    Q_EMIT reply(call_id, result.ok, QString::fromStdString(result.text));
    return;
  }
  // Blocking work (printers, processes) never holds the window; the answer
  // comes back on the window thread.
  QPointer<HostBridge> self(this);
  worker_pool().start([self, handler = *found, name, args = args_json.toStdString(), call_id] {
    auto result = run_command(handler, name, args);
    // The window may be gone by now; the application object outlives it.
    QMetaObject::invokeMethod(
        qApp,
        [self, call_id, ok = result.ok, text = QString::fromStdString(result.text)] {
          if (self) Q_EMIT self->reply(call_id, ok, text);
        },
        Qt::QueuedConnection);
  });
}

void HostBridge::deliver_event(const QString& name, const QString& payload_json) {
  QMetaObject::invokeMethod(
      this,
      [this, name, payload_json] {
        if (page_is_app()) Q_EMIT event(name, payload_json);
      },
      Qt::QueuedConnection);
}

void HostBridge::setTitle(const QString& title) {
  if (page_is_app()) window_->setWindowTitle(title);
}

void HostBridge::setFullscreen(bool on) {
  if (page_is_app()) window_->set_fullscreen(on);
}

}  // namespace velmor
