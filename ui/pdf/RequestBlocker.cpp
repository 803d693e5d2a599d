/*
 * Blocks requests whose URL scheme is neither the renderer's own nor data:, judging by the scheme
 * alone.
 */
#include "ui/pdf/RequestBlocker.h"

#include "ui/pdf/PageSchemeHandler.h"

void RequestBlocker::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme();
    const bool allowed
        = scheme == QLatin1String(PageSchemeHandler::scheme) || scheme == QLatin1String("data");
    info.block(!allowed);
}

#include "moc_RequestBlocker.cpp"
