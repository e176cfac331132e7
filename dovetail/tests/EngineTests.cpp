#include "Dovetail.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds)
{
    Norvane::DovetailEngine::Dovetail engine;
}
