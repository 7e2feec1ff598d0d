#pragma once
// The object the page reaches through QWebChannel (as "velmorHost"). Page
// code never sees it directly: bridge.js wraps it as window.__VELMOR_HOST__.
// Commands are answered and events delivered only while the page shows the
// built-in origin velmor://app.

#include <QObject>
#include <QString>

#include "core/command_table.h"

class QWebEnginePage;

namespace velmor {

class MainWindow;

class HostBridge : public QObject {
  Q_OBJECT
 public:
  HostBridge(const CommandTable& commands, QWebEnginePage* page, MainWindow* window);

  // Safe from any thread.
  void deliver_event(const QString& event, const QString& payload_json);

 public Q_SLOTS:
  void invoke(const QString& command, const QString& args_json, const QString& call_id);
  void setTitle(const QString& title);
  void setFullscreen(bool on);

 Q_SIGNALS:
  void reply(const QString& call_id, bool ok, const QString& text);
  void event(const QString& name, const QString& payload_json);

 private:
  bool page_is_app() const;

  const CommandTable& commands_;
  QWebEnginePage* page_;
  MainWindow* window_;
};

}  // namespace velmor
