// The spooler on Linux terminals is CUPS: one raw job on the queue named by
// the address, with the same failure texts as the Windows spooler.
#include <cups/cups.h>

#include <memory>

#include "core/spooler.h"

namespace velmor {
namespace {

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// Mirrors OpenPrinterW: the queue must exist on the local server.
bool queue_exists(http_t* http, const std::string& name) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                       ippPort(), "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK) {
    return false;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  ipp_t* response = cupsDoRequest(http, request, "/");  // frees the request
  const bool found = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  ippDelete(response);
  return found;
}

}  // namespace

PrintResult print_spooler(const std::string& printer_name, std::span<const std::uint8_t> data) {
  const std::string cannot_open = print_text::kCannotOpenPrefix + printer_name;
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                         nullptr));
  if (!http || !queue_exists(http.get(), printer_name)) return {cannot_open};

  const char* queue = printer_name.c_str();
  const int job = cupsCreateJob(http.get(), queue, kSpoolerDocumentName, 0, nullptr);
  if (job == 0) return {print_text::kJobNotStarted};
  // A created job without its document would wait in the queue forever.
  const auto cancel = [&] { cupsCancelJob2(http.get(), queue, job, 0); };

  if (cupsStartDocument(http.get(), queue, job, kSpoolerDocumentName, CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    cancel();
    return {print_text::kPageNotStarted};
  }
  const bool written =
      cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(data.data()), data.size()) ==
      HTTP_STATUS_CONTINUE;
  // The server accepts the document only when the request is finished, so
  // its answer decides whether the bytes were handed over.
  const bool accepted = cupsFinishDocument(http.get(), queue) <= IPP_STATUS_OK_CONFLICTING;
  if (!written || !accepted) {
    cancel();
    return {print_text::kSendFailed};
  }
  return {};
}

}  // namespace velmor
