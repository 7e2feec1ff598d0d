// velmor_pos: the desktop program. One window with the built-in interface and
// the command bridge; closing the window ends the process.

#include <QApplication>
#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>
#include <exception>

#include "app/main_window.h"
#include "app/scheme_handler.h"
#include "core/host_commands.h"

namespace {

// A named profile on disk, per user: the interface's local storage (and the
// unsent sales in it) survives restarts and updates. VELMOR_PROFILE_DIR moves
// it for tests only.
QWebEngineProfile* make_profile(QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("velmor-pos"), parent);
  const QString dir = qEnvironmentVariable("VELMOR_PROFILE_DIR");
  if (!dir.isEmpty()) {
    profile->setPersistentStoragePath(QDir(dir).filePath(QStringLiteral("storage")));
    profile->setCachePath(QDir(dir).filePath(QStringLiteral("cache")));
  }
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  // Notification and printer sounds play without a click first.
  profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  profile->installUrlSchemeHandler(velmor::kScheme, new velmor::SchemeHandler(profile));
  return profile;
}

int run(int argc, char** argv) {
  velmor::register_app_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELMOR POS"));
  QApplication::setApplicationDisplayName(QStringLiteral("VELMOR POS"));
  QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  QApplication::setOrganizationName(QStringLiteral("velmor"));
  QApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.velmor.pos"));

  velmor::CommandTable commands;
  velmor::register_host_commands(commands);

  auto* profile = make_profile(&app);
  int code = 0;
  {
    velmor::MainWindow window(profile, commands);
    window.show();
    code = app.exec();
    commands.set_event_sink(nullptr);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running VELMOR POS: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "error while running VELMOR POS\n");
  }
  return 1;
}
