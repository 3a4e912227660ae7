// A vapour-fraction flash's answer holds its own vapour fraction, and a boundary's incipient phase is the one in
// equilibrium with the feed there: each judged on the state itself (a temperature flash at the answer, the model's
// K-values at the answer's compositions), not on how the search got there.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "thermo/flash.h"

namespace kolven::thermo {
namespace {

Mixture mixture_of(std::initializer_list<const char *> names) {
    Mixture m;
    for (const char *name : names) m.components[static_cast<size_t>(m.size++)] = find_builtin_component(name);
    return m;
}

PropertyMethod method_of(int64_t model, const Mixture &m) {
    const int64_t pmeth[6] = {model, 0, 0, 0, 3, 0};
    return resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
}

// Water and n-hexane at 1 bar with free water: at the bubble point the incipient vapour is water at its free-water
// K-value beside n-hexane at its own K-value over the dry first liquid, summing to one. It had been formed from the
// feed's n-hexane fraction (0.7) in place of the first liquid's (1.0): water 0.274 in the vapour for its K-value
// 0.209, with status 0.
TEST(VapourFractionFlashAnswer, TheIncipientVapourOverFreeWaterIsThatOfTheDryFirstLiquid) {
    const Mixture m = mixture_of({"WATER", "N-HEXANE"});
    for (const int64_t model : {1, 2}) {
        SCOPED_TRACE(model);
        const PropertyMethod method = method_of(model, m);
        const std::vector<double> z = {0.3, 0.7};
        FlashOptions options;
        options.water = 0;
        const FlashResult r = flash_vf(method, m, z, 0.0, 1e5, 320.0, options);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.free_water_fraction, 0.3, 1e-12);
        EXPECT_NEAR(r.y[0], r.free_water_k, 1e-9);
        EXPECT_NEAR(r.y[1], r.k[1] * r.x[1], 1e-9);
    }
}

}  // namespace
}  // namespace kolven::thermo
