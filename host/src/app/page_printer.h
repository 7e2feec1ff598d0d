#pragma once
// window.print() of the page or of one of its frames: the system print dialog,
// then the page printed as the browser would. Printing to a PDF file (one of
// the dialog's printers) writes the engine's own PDF, text and all; a paper
// printer gets the pages drawn by Qt. Cancel prints nothing; a request while a
// print runs is ignored. Qt 6.4 cannot print a single frame: a frame's request
// prints the whole page.

#include <QObject>

#include <memory>

class QPrinter;
class QWebEngineView;

namespace velmor {

class PagePrinter : public QObject {
  Q_OBJECT
 public:
  explicit PagePrinter(QWebEngineView* view);
  ~PagePrinter() override;

 private:
  void print_with_dialog();

  QWebEngineView* view_;
  bool busy_ = false;
  std::unique_ptr<QPrinter> printer_;  // alive until the view has printed on it
};

}  // namespace velmor
