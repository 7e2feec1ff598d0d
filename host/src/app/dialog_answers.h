#pragma once
// Test runs answer the program's file and print dialogs as a user would,
// because a headless window cannot show them: VELMOR_TEST_DIALOG_ANSWER names
// a file whose text, read when a dialog opens, is the answer:
//   "cancel"          the user pressed Cancel
//   "file:/abs/path"  the user chose that file (the print dialog prints to it as PDF)
// Without the variable the real dialogs open.

#include <QString>

#include <optional>

namespace velmor {

struct DialogAnswer {
  bool cancelled = true;
  QString path;  // when not cancelled
};

std::optional<DialogAnswer> test_dialog_answer();

}  // namespace velmor
