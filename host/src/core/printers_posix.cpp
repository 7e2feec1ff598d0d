/*
 * Asks the local CUPS server for every queue's printer-name attribute and joins the names into
 * newline-separated text. That text goes through the shared output parser, so both platforms
 * produce the list the same way.
 */
#include <cups/cups.h>

#include <string>

#include "core/printers.h"

namespace velmor {

PrinterList list_printers() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) return {{}, kPrinterListFailed};
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  ipp_t* response = cupsDoRequest(http, request, "/");  // frees the request
  httpClose(http);
  if (response == nullptr) return {{}, kPrinterListFailed};
  // Read before ippDelete frees the response. Any status above the successful range other than
  // not-found counts as failure below, even though the names were already collected.
  const ipp_status_t status = ippGetStatusCode(response);
  std::string lines;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
       attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    if (name == nullptr || std::string_view(name) != "printer-name") continue;
    if (const char* value = ippGetString(attribute, 0, nullptr)) {
      lines += value;
      lines += '\n';
    }
  }
  ippDelete(response);
  // "Not found" is how the server says it has no queues.
  if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
    return {{}, kPrinterListFailed};
  }
  return {printer_names_from_output(lines), {}};
}

}  // namespace velmor
