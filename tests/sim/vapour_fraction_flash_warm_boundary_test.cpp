// A bubble or dew point on Peng-Robinson is the same, and accepted, whether the flash starts cold or from the
// K-values of an earlier answer, as a block's flash does through its Newton iterations. Each row is a feed whose
// own boundary search fails, so that the boundary is placed beside the split next to it; a temperature flash there
// from the earlier answer's K-values had settled on a split of 1e-15 to 1e-12 and the boundary was refused.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "thermo/flash.h"

namespace kolven::thermo {
namespace {

struct Row {
    std::vector<std::string> names;
    std::vector<double> flows;  // kmol/s of the mixed feed
    double P_Pa, vapour_fraction, T_start_K;
};

TEST(VapourFractionFlashWarmBoundary, AWarmStartFindsTheColdBoundary) {
    const std::vector<Row> rows = {
        // Bubble point with hydrogen at 64.8 bar (a block's solve had stopped on a failed line search).
        {{"N-PENTANE", "HYDROGEN", "N-OCTANE", "ISOBUTANE", "ETHANE"},
         {0.1978405789, 0.07329883911, 0.1326011952, 0.1195070157, 0.01922451944},
         6483072.515,
         0.0,
         491.0059},
        // Dew point of toluene with n-hexane, n-butane and nitrogen at 40 bar (refused at a block's answer).
        {{"TOLUENE", "N-BUTANE", "N-HEXANE", "NITROGEN"},
         {0.2594453632, 0.002854588383, 0.03614775403, 0.001938063478},
         4001865.334,
         1.0,
         578.1521},
    };
    for (const Row &row : rows) {
        Mixture m;
        for (const std::string &name : row.names)
            m.components[static_cast<size_t>(m.size++)] = find_builtin_component(name);
        const int64_t pmeth[6] = {2, 0, 0, 0, 3, 0};
        const PropertyMethod method = resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
        double total = 0;
        for (const double f : row.flows) total += f;
        std::vector<double> z;
        for (const double f : row.flows) z.push_back(f / total);
        FlashOptions cold;
        cold.tolerance = 1e-12;
        const FlashResult boundary = flash_vf(method, m, z, row.vapour_fraction, row.P_Pa, row.T_start_K, cold);
        ASSERT_EQ(boundary.status, 0) << row.names[0];
        FlashOptions warm = cold;
        const std::vector<double> k(boundary.k.begin(), boundary.k.begin() + m.size);
        warm.k_start = k;
        for (int i = -20; i <= 20; ++i) {
            const double start = 0.05 * i;
            SCOPED_TRACE(testing::Message() << row.names[0] << ", vapour fraction " << row.vapour_fraction << ", start "
                                            << start << " K from the boundary");
            const FlashResult r = flash_vf(method, m, z, row.vapour_fraction, row.P_Pa, boundary.T_K + start, warm);
            EXPECT_EQ(r.status, 0);
            EXPECT_NEAR(r.T_K, boundary.T_K, 1e-9);
            EXPECT_EQ(r.vapour_fraction, row.vapour_fraction);
        }
    }
}

}  // namespace
}  // namespace kolven::thermo
