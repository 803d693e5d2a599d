#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Lets through only the renderer's own pages and data: URLs. Documents are
// self-contained; anything else they name (a web image, a local file) would
// leak that a document was opened, or pull outside content into it.
class RequestBlocker : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
