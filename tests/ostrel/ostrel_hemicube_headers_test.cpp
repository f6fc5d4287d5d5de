/*
 * ostrel_hemicube_headers_test.cpp -- the solver's hemicube header and the viewer's
 * hemicube grid header compile together in one translation unit, in either order of
 * inclusion, and agree on the face count.
 */
#include <gtest/gtest.h>

#include "kgl_hemicube.h"
#include "ostrel_hemicube_grid.h"
#include "kgl_hemicube.h"

TEST(OstrelHemicubeHeaders, GridHasTheHemicubeFaceCount)
{
    KGL_HemicubeGrid grid;
    EXPECT_EQ(5, KGL_HEMICUBE_FACES);
    EXPECT_EQ(KGL_HEMICUBE_FACES, (int)(sizeof grid.factor / sizeof grid.factor[0]));
    EXPECT_EQ(KGL_HEMICUBE_FACES, (int)(sizeof grid.label / sizeof grid.label[0]));
}
