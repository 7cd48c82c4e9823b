#pragma once

#include <QObject>

#include <memory>

class QPrinter;
class QWebEngineView;

namespace quarnel {

// Answers the page's window.print(): the system print dialog for a printer, then the view prints
// the page with its print styles. With QUARNEL_PRINT_PDF naming a file (tests) there is no
// dialog: the page is written there as an A4 portrait PDF. The page learns nothing of the
// outcome; a failure is logged.
class PagePrinter : public QObject
{
    Q_OBJECT
public:
    // The view must already hold its page.
    explicit PagePrinter(QWebEngineView *view);
    ~PagePrinter() override;

private:
    void onPrintRequested();
    void printToPdfFile(const QString &path);
    void printWithDialog();
    void onPrintFinished(bool success);

    QWebEngineView *m_view;
    // Alive from the dialog until the view reports the end of printing, which comes later.
    std::unique_ptr<QPrinter> m_printer;
    bool m_writingPdf = false;
};

}  // namespace quarnel
