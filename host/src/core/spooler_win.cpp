/*
 * Sends one RAW document to a Windows printer through the winspool sequence of open, start
 * document, start page, write, end page, end document and close, mapping each failed step to its
 * fixed text.
 */
#include <windows.h>
#include <winspool.h>

#include <string>

#include "core/spooler.h"
#include "core/windows_text.h"

namespace velmor {

PrintResult print_spooler(const std::string& printer_name, std::span<const std::uint8_t> data) {
  std::wstring name = utf8_to_wide(printer_name);
  std::wstring document = utf8_to_wide(kSpoolerDocumentName);
  std::wstring data_type = L"RAW";

  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    return {print_text::kCannotOpenPrefix + printer_name};
  }
  DOC_INFO_1W info{};
  info.pDocName = document.data();
  info.pOutputFile = nullptr;
  info.pDatatype = data_type.data();
  if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
    ClosePrinter(printer);
    return {print_text::kJobNotStarted};
  }
  if (!StartPagePrinter(printer)) {
    EndDocPrinter(printer);
    ClosePrinter(printer);
    return {print_text::kPageNotStarted};
  }
  std::size_t written = 0;
  bool failed = false;
  while (written < data.size()) {
    const std::size_t left = data.size() - written;
    // Each WritePrinter call takes a DWORD count, so each write is capped at 0x7FFFFFFF bytes and
    // repeated until every byte is handed over.
    const DWORD chunk = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(left);
    DWORD count = 0;
    // A call that reports zero bytes written counts as failure, so the loop cannot spin forever.
    if (!WritePrinter(printer, const_cast<std::uint8_t*>(data.data() + written), chunk, &count) ||
        count == 0) {
      failed = true;
      break;
    }
    written += count;
  }
  EndPagePrinter(printer);
  EndDocPrinter(printer);
  ClosePrinter(printer);
  if (failed) return {print_text::kSendFailed};
  return {};
}

}  // namespace velmor
