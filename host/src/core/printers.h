#pragma once
// list_printers: names of the installed printers (Windows: PowerShell
// Get-Printer; Linux: the CUPS queues).
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

inline constexpr const char* kPrinterListFailed = "Yazıcı listesi alınamadı.";

// Empty `error` means success.
struct PrinterList {
  std::vector<std::string> names;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Blocking: run it off the window thread.
PrinterList list_printers();

// Output rules: lines split at "\n" (a "\r" before it dropped), invalid UTF-8
// replaced, each trimmed, empty ones dropped, order kept.
std::vector<std::string> printer_names_from_output(std::string_view output);

}  // namespace velmor
