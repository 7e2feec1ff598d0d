/*
 * Answers the view's print requests with the system print dialog, or with the test answer when one
 * is set, and then prints the whole page. A PDF file target goes through the engine's printToPdf;
 * any other printer is drawn on by the view. busy_ drops new requests until printFinished or
 * pdfPrintingFinished clears it. printer_ keeps the QPrinter alive while the view prints and is
 * released on printFinished.
 */
#include "app/page_printer.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/dialog_answers.h"

namespace velmor {

PagePrinter::PagePrinter(QWebEngineView* view) : QObject(view), view_(view) {
  connect(view, &QWebEngineView::printRequested, this, &PagePrinter::print_with_dialog);
  connect(view, &QWebEngineView::printFinished, this, [this](bool) {
    printer_.reset();
    busy_ = false;
  });
  connect(view->page(), &QWebEnginePage::pdfPrintingFinished, this, [this] { busy_ = false; });
}

PagePrinter::~PagePrinter() = default;

void PagePrinter::print_with_dialog() {
  if (busy_) return;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(view_->title());
  if (auto answer = test_dialog_answer()) {
    if (answer->cancelled) return;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(answer->path);
  } else {
    QPrintDialog dialog(printer.get(), view_->window());
    dialog.setWindowTitle(QStringLiteral("Yazdır"));
    if (dialog.exec() != QDialog::Accepted) return;
  }
  busy_ = true;
  // For PDF output only the file name, layout and page ranges are passed on, so the local printer
  // is discarded at return.
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
    view_->page()->printToPdf(printer->outputFileName(), printer->pageLayout(), printer->pageRanges());
    return;
  }
  printer_ = std::move(printer);
  view_->print(printer_.get());
}

}  // namespace velmor
