#include "core/model/CatalogItem.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(CatalogItem, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<CatalogItem>({
        ACCESSOR(CatalogItem, uuid, setUuid, uuid(0)),
        ACCESSOR(CatalogItem, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(CatalogItem, name, setName, text(2)),
        ACCESSOR(CatalogItem, details, setDetails, text(3)),
        ACCESSOR(CatalogItem, unitPriceMinorUnits, setUnitPriceMinorUnits, qint64(5000000004LL)),
        ACCESSOR(CatalogItem, currencyCode, setCurrencyCode, text(5)),
        ACCESSOR(CatalogItem, unit, setUnit, text(6)),
        ACCESSOR(CatalogItem, taxRateID, setTaxRateID, uuid(7)),
    });
}
