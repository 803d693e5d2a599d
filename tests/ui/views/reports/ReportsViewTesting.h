#pragma once

#include "tests/core/reports/ReportTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScratchNavigator.h"
#include "tests/ui/models/reports/ReportsTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/reports/ReportsModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// 15 May 2025, in the second quarter: the last quarter is January to March.
inline QDateTime reportsToday()
{
    return DocumentTesting::at(2025, 5, 15);
}

// The models the report screens read, over a store's main context, on reportsToday().
struct ReportsModels
{
    explicit ReportsModels(Context *context)
        : business(insertBusiness(context))
        , documents(context, business, &scratch.navigator, [] { return reportsToday(); },
              DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>())
        , reports(context, business, &panels, DocumentTesting::berlinCalendar())
    { }

    Business *business;
    ScratchNavigator scratch;
    Navigator &navigator = scratch.navigator;
    DocumentsModel documents;
    FakePanels panels;
    ReportsModel reports;
};

// A window with a report screen in US English, over a store of report documents.
class ReportsScreenTest : public ::testing::Test
{
protected:
    ReportsScreenTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ReportsScreenTest() override { QLocale::setDefault(m_savedLocale); }

    const QLocale m_savedLocale;
    ReportStore store;
    ReportsModels models {store.context()};
    Business *business = models.business;
    Navigator &navigator = models.navigator;
    DocumentsModel &documents = models.documents;
    FakePanels &panels = models.panels;
    ReportsModel &reports = models.reports;
    QWidget window;

    // The screen under its header (when given), shown at `size`.
    void place(QWidget *header, QWidget *screen, QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (header)
            layout->addWidget(header);
        layout->addWidget(screen);
        window.resize(size);
        window.show();
        settle();
    }

    void settle()
    {
        store.context()->processPendingChanges();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};
