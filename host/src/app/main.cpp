// velmor_pos: the desktop program. One window with the built-in interface and
// the command bridge; closing the window ends the process.

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>
#include <exception>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_UNIX
// Ctrl-C and SIGTERM close the window like the user would, so the profile
// (local storage, cookies) is written out instead of being cut off.
int g_quit_pipe[2] = {-1, -1};

void on_quit_signal(int) {
  const char byte = 1;
  [[maybe_unused]] auto ignored = ::write(g_quit_pipe[1], &byte, 1);
}

void quit_on_signals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quit_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_quit_pipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
    notifier->setEnabled(false);
    QApplication::closeAllWindows();
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}
#endif

#ifdef Q_OS_UNIX
// Chromium will not start its sandbox as root, and the web view then stops the whole
// program. Root is only for trying the program out (a restaurant's computer runs it as
// a user), so there the sandbox goes, with a warning.
void allow_root_without_sandbox() {
  if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  std::fprintf(stderr,
               "Uyarı: root olarak çalışıyor; web görünümünün korumalı alanı (sandbox) kapatıldı. "
               "Programı günlük kullanımda normal bir kullanıcıyla çalıştırın.\n");
}
#endif

// The interface is flat pages that software draws at full speed. Drawing through the
// graphics driver loads it into the program (on machines without a card, Mesa's
// llvmpipe: some 60 MiB and a shader compile before the first screen).
// VELMOR_GPU=1 draws through the card.
void draw_in_software_unless_asked() {
  if (qEnvironmentVariable("VELMOR_GPU") == QLatin1String("1")) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --disable-gpu");
}

int run(int argc, char** argv) {
  velmor::register_app_scheme();
  draw_in_software_unless_asked();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VELMOR POS"));
  QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  QApplication::setOrganizationName(QStringLiteral("velmor"));
  QApplication::setOrganizationDomain(QStringLiteral("velmor.com"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.velmor.pos"));

#ifdef Q_OS_UNIX
  quit_on_signals(app);
#endif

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
  // The cookie store writes the login to disk on a background thread when the
  // profile goes; without this pause the process sometimes ended first and the
  // next start asked for the password again (about one close in twenty).
  delete profile;
  QThread::msleep(400);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_UNIX
  allow_root_without_sandbox();
#endif
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running VELMOR POS: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "error while running VELMOR POS\n");
  }
  return 1;
}
