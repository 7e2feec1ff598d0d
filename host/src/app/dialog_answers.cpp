#include "app/dialog_answers.h"

#include <QFile>

namespace velmor {

std::optional<DialogAnswer> test_dialog_answer() {
  const QString source = qEnvironmentVariable("VELMOR_TEST_DIALOG_ANSWER");
  if (source.isEmpty()) return std::nullopt;
  QFile file(source);
  // An unreadable or unknown answer is a cancel: a test never prints by accident.
  if (!file.open(QIODevice::ReadOnly)) return DialogAnswer{};
  const QString text = QString::fromUtf8(file.readAll()).trimmed();
  if (text.startsWith(QLatin1String("file:/"))) return DialogAnswer{false, text.mid(5)};
  return DialogAnswer{};
}

}  // namespace velmor
