// The Rachford-Rice solve against published splits.
#include "thermo/rachford_rice.h"

#include <gtest/gtest.h>

#include <vector>

namespace kolven::thermo {
namespace {

TEST(RachfordRice, FourComponentTextbookSplit) {
    // Seader, Henley and Roper, Separation Process Principles, quote 0.12188885 from a hand iteration; the root
    // of the equation itself is 0.1218839643 (the quoted figure leaves a residual of -4.2e-6).
    const std::vector<double> z = {0.1, 0.2, 0.3, 0.4}, K = {4.2, 1.75, 0.74, 0.34};
    const double beta = rachford_rice(z, K);
    EXPECT_NEAR(beta, 0.12188885, 1e-5);
    EXPECT_NEAR(beta, 0.1218839643, 1e-10);
    EXPECT_NEAR(rachford_rice_function(z, K, 0, beta), 0.0, 1e-15);
}

TEST(RachfordRice, NineComponentSplitNearTheDewPoint) {
    const std::vector<double> z = {.0112, .8957, .0526, .0197, .0068, .0047, .0038, .0031, .0024};
    const std::vector<double> K = {0.9, 2.7, 0.38, 0.098, 0.038, 0.024, 0.075, 0.00019, 0.0007};
    const RachfordRiceSolution s = solve_rachford_rice(z, K);
    EXPECT_TRUE(s.converged);
    EXPECT_NEAR(s.beta, 0.964872854762834, 1e-11);
    EXPECT_NEAR(rachford_rice_function(z, K, 0, s.beta), 0.0, 1e-13);
}

// Newton's method stops on a point it has not evaluated once two steps have shrunk quadratically to where the
// next is a tenth of the tolerance: from any start the root is the one the full iteration reaches, to rounding,
// and a start a millionth away takes two evaluations.
TEST(RachfordRice, EveryStartEndsOnTheSameRoot) {
    const std::vector<double> z = {.0112, .8957, .0526, .0197, .0068, .0047, .0038, .0031, .0024};
    const std::vector<double> K = {0.9, 2.7, 0.38, 0.098, 0.038, 0.024, 0.075, 0.00019, 0.0007};
    const double root = 0.964872854762834;
    for (const double start : {-1.0, 0.01, 0.5, 0.9, 0.999, root - 1e-3, root + 1e-6}) {
        const RachfordRiceSolution s = solve_rachford_rice(z, K, 0, start);
        EXPECT_TRUE(s.converged) << start;
        EXPECT_NEAR(s.beta, root, 1e-15) << start;
        EXPECT_NEAR(rachford_rice_function(z, K, 0, s.beta), 0.0, 1e-13) << start;
    }
    EXPECT_EQ(solve_rachford_rice(z, K, 0, root + 1e-6).iterations, 2);
}

TEST(RachfordRice, SinglePhaseFeedsGiveTheEnds) {
    const std::vector<double> z = {0.5, 0.5};
    EXPECT_EQ(rachford_rice(z, std::vector<double>{0.5, 0.9}), 0.0);  // subcooled
    EXPECT_EQ(rachford_rice(z, std::vector<double>{1.5, 3.0}), 1.0);  // superheated
}

TEST(RachfordRice, ComponentThatStaysInTheVapour) {
    // 0.3 of the feed cannot condense; the rest splits with K = 0.5: 0.7 (-0.5)/(1 - 0.5 b) + 0.3/b = 0,
    // that is b = 0.3 / 0.5 = 0.6.
    const std::vector<double> z = {0.7, 0.0}, K = {0.5, 1.0};
    const RachfordRiceSolution s = solve_rachford_rice(z, K, 0.3);
    EXPECT_TRUE(s.converged);
    EXPECT_NEAR(s.beta, 0.6, 1e-14);
}

}  // namespace
}  // namespace kolven::thermo
