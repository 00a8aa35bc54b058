#include "design/webengine/ContentWebView.h"

#include "design/bundle/DesignBundle.h"
#include "design/webengine/FragmentPage.h"

#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace kx::design {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

ContentWebView::ContentWebView(const QString &document, const QUrl &base, QWidget *parent)
    : QWebEngineView(parent)
{
    // Start with no height: a page shorter than its view measures as the view's height.
    resize(width(), 0);
    setPage(new FragmentPage(DesignBundle::designModule(), FragmentPage::Sealing::sealed, this));
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok)
            return;
        measure();
        readText();
    });
    setHtml(document, base);
}

void ContentWebView::measure()
{
    const std::weak_ptr<int> whole = m_whole;
    // The document's own height, margins included; a page shorter than its view does not
    // report the view's height.
    page()->runJavaScript(QStringLiteral("Math.ceil(document.documentElement.getBoundingClientRect().height)"),
        QWebEngineScript::ApplicationWorld, [this, whole](const QVariant &result) {
            if (whole.expired() || !isNumber(result))
                return;
            const double height = result.toDouble();
            // Told from the event loop; a call queued to a view that goes meanwhile is dropped.
            QMetaObject::invokeMethod(
                this, [this, height] { emit heightChanged(height); }, Qt::QueuedConnection);
        });
}

void ContentWebView::readText()
{
    const std::weak_ptr<int> whole = m_whole;
    // The engine's process reads the text: the service's HTML is parsed and laid out there only.
    page()->toPlainText([this, whole](const QString &text) {
        if (!whole.expired())
            emit textRead(text);
    });
}

} // namespace kx::design
