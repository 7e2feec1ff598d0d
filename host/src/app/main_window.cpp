#include "app/main_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/app_page.h"
#include "app/downloads.h"
#include "app/host_bridge.h"
#include "app/page_printer.h"
#include "core/command_table.h"

namespace velmor {
namespace {

QString read_resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing resource " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

// qwebchannel.js and the bridge, in one function scope so the page's globals
// get only the marker and window.__VELMOR_HOST__.
QWebEngineScript bridge_script() {
  QString source = QStringLiteral("(function () {\n") + read_resource(":/qtwebchannel/qwebchannel.js") +
                   QStringLiteral("\n") + read_resource(":/velmor/bridge.js") + QStringLiteral("\n})();");
  source.replace(QStringLiteral("__VELMOR_VERSION__"), QCoreApplication::applicationVersion());
  QWebEngineScript script;
  script.setName(QStringLiteral("velmor-bridge"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

MainWindow::MainWindow(QWebEngineProfile* profile, CommandTable& commands) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("VELMOR POS"));
  resize(1280, 800);
  setMinimumSize(1024, 640);

  auto* page = new AppPage(profile, this);
  // Invoices open in the built-in PDF viewer (a plugin: without plugins a PDF
  // frame stays empty); the page may ask for full screen itself.
  page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  page->scripts().insert(bridge_script());
  bridge_ = new HostBridge(commands, page, this);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("velmorHost"), bridge_);
  page->setWebChannel(channel, QWebEngineScript::MainWorld);

  commands.set_event_sink([bridge = bridge_](const std::string& event, const std::string& payload) {
    bridge->deliver_event(QString::fromStdString(event), QString::fromStdString(payload));
  });

  view_ = new QWebEngineView(this);
  view_->setPage(page);
  // No context menu: it would offer "Inspect" and navigation the staff must not use.
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  setCentralWidget(view_);
  new PagePrinter(view_);
  new DownloadSaver(profile, bridge_, this);
  connect(page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
    if (!is_app_url(request.origin())) {
      request.reject();
      return;
    }
    request.accept();
    set_fullscreen(request.toggleOn());
  });
  // A crashed page would leave a blank till; start the interface again.
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status) {
            if (status != QWebEnginePage::NormalTerminationStatus) view_->reload();
          });
  view_->load(QUrl(QStringLiteral("velmor://app/index.html")));
}

void MainWindow::set_fullscreen(bool on) {
  // Leaving through the host also ends a full-screen element of the page.
  if (!on) view_->page()->triggerAction(QWebEnginePage::ExitFullScreen);
  if (on == isFullScreen()) return;
  if (on) {
    was_maximized_ = isMaximized();
    showFullScreen();
  } else if (was_maximized_) {
    showMaximized();
  } else {
    showNormal();
  }
}

}  // namespace velmor
