#include "app/start/AppCommandTargets.h"

#include "app/start/AppEnvironment.h"
#include "ui/models/catalog/CatalogModel.h"

AppCommandTargets::AppCommandTargets(AppEnvironment *environment, QObject *parent)
    : CommandTargets(parent)
    , m_environment(environment)
{ }

bool AppCommandTargets::provides(Area area) const
{
    switch (area) {
    case Area::catalog:
        return m_environment && m_environment->catalog();
    case Area::documents:
    case Area::clients:
        return false;
    }
    return false;
}

void AppCommandTargets::newCatalogItem()
{
    // The menu command has switched to the catalog section already.
    if (CatalogModel *catalog = m_environment ? m_environment->catalog() : nullptr)
        catalog->newItem();
}
