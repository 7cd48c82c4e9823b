/*
 * Turns a page's print request into a print through the dialog or into a PDF file, one job at a
 * time. A request first passes a busy check on the printer object and the PDF flag, then starts an
 * asynchronous job. That job's finished signal clears the matching marker, which lets the next
 * request in.
 */
#include "app/page_printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtDebug>

namespace quarnel {

PagePrinter::PagePrinter(QWebEngineView *view) : QObject(view), m_view(view)
{
    QWebEnginePage *page = view->page();
    connect(page, &QWebEnginePage::printRequested, this, &PagePrinter::onPrintRequested);
    // The flag has to drop on failure too, or later print requests would be ignored until restart.
    connect(page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &path, bool success) {
        m_writingPdf = false;
        if (!success)
            qWarning().noquote() << "[Print] PDF not written:" << path;
    });
    connect(view, &QWebEngineView::printFinished, this, &PagePrinter::onPrintFinished);
}

PagePrinter::~PagePrinter() = default;

void PagePrinter::onPrintRequested()
{
    // One print at a time: the engine refuses a second one while the first is still running.
    if (m_printer || m_writingPdf) {
        qInfo().noquote() << "[Print] request ignored, a print is still running";
        return;
    }
    const QString pdfPath = qEnvironmentVariable("QUARNEL_PRINT_PDF");
    if (pdfPath.isEmpty())
        printWithDialog();
    else
        printToPdfFile(pdfPath);
}

void PagePrinter::printToPdfFile(const QString &path)
{
    m_writingPdf = true;
    // No margins of our own: the page's @page rules decide them.
    m_view->page()->printToPdf(path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

void PagePrinter::printWithDialog()
{
    // Set before the dialog opens: exec() runs a nested event loop, and a request arriving there
    // is turned away because m_printer is no longer null.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_view->title());
    QPrintDialog dialog(m_printer.get(), m_view->window());
    if (dialog.exec() != QDialog::Accepted) {
        // After a cancel no print starts, so no finished signal would come to release the printer.
        m_printer.reset();
        return;
    }
    m_view->print(m_printer.get());
}

void PagePrinter::onPrintFinished(bool success)
{
    if (!success && m_printer) {
        const QString target = m_printer->outputFileName();
        qWarning().noquote() << "[Print] printing failed on" << (target.isEmpty() ? m_printer->printerName() : target);
    }
    m_printer.reset();
}

}  // namespace quarnel
