#include "app/start/AppCommandTargets.h"

#include "StartTesting.h"
#include "ui/models/catalog/CatalogModel.h"

#include <gtest/gtest.h>

TEST(AppCommandTargets, new_catalog_item_reaches_the_catalog_model)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    AppCommandTargets targets(&environment);
    ASSERT_NE(environment.catalog(), nullptr);

    targets.newCatalogItem();

    EXPECT_EQ(environment.catalog()->allItems().size(), 1);
    EXPECT_EQ(environment.catalog()->selection().size(), 1);
    EXPECT_EQ(environment.catalog()->focusNameRequest(), 1);
}

TEST(AppCommandTargets, only_areas_with_a_built_model_are_provided)
{
    StartSandbox sandbox;
    AppEnvironment environment(sandbox.inputs({}));
    const AppCommandTargets targets(&environment);

    EXPECT_TRUE(targets.provides(CommandTargets::Area::catalog));
    EXPECT_FALSE(targets.provides(CommandTargets::Area::documents));
    EXPECT_FALSE(targets.provides(CommandTargets::Area::clients));
}
