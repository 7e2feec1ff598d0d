#pragma once
// The one window, "main": the web view with the built-in interface.

#include <QMainWindow>

class QWebEngineProfile;
class QWebEngineView;

namespace velmor {

class CommandTable;
class HostBridge;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(QWebEngineProfile* profile, CommandTable& commands);

  void set_fullscreen(bool on);
  HostBridge* bridge() const { return bridge_; }

 private:
  QWebEngineView* view_;
  HostBridge* bridge_;
  bool was_maximized_ = false;
};

}  // namespace velmor
