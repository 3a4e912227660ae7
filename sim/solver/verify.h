// Checking a block's answer with the engine before it is called converged: the block's own flash at the answer
// must have succeeded, the outlets must be the equilibrium that a temperature flash of the mixed feed finds at the
// block's temperature and pressure, and (for a model whose K-values depend on composition) no phase of that
// equilibrium may be unstable by the tangent-plane test. A temperature outside the engine's range, or at its
// floor, is no answer.
//
// The check sees one block's state as plain values, so that a flowsheet or a sweep can check each block or row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

namespace kolven::solver {

class FlashBlock;
class Flowsheet;
struct Case;

enum class OutletRole { vapour, liquid, product, decant };

// "vapour", "liquid", "product", "decant".
const char *outlet_role_name(OutletRole role);

// The role of outlet j (0-based) of a case: the last of a decant case is the free-water decant.
OutletRole outlet_role(const Case &c, std::size_t j);

struct OutletState {
    OutletRole role = OutletRole::product;
    std::vector<double> flows_kmol_s;  // by component, in the block's order
    double molar_enthalpy_J_kmol = 0;
};

// A feed the case gives (not a stream from a block upstream): its enthalpy comes from the engine's flash of it.
struct FeedState {
    std::string name;
    double temperature_K = 0, pressure_Pa = 0;
    std::vector<double> flows_kmol_s;  // by component, in the block's order
};

struct BlockState {
    std::array<int64_t, 6> property_method{};
    std::vector<int64_t> host_components;  // the stand-in's component numbers, in the block's order
    int water = -1;                        // 0-based position of free water, or -1
    double temperature_K = 0, pressure_Pa = 0;
    std::vector<double> mixed_flows_kmol_s;  // the mixed feed, by component
    std::vector<OutletState> outlets;
    std::vector<FeedState> feeds;
    int64_t flash_status = 0;                    // of the block's own flash at the answer
    std::optional<double> vapour_fraction_spec;  // when the block is given its vapour fraction
};

struct Verdict {
    bool verified = false;
    std::string reason;  // why not, in the engine's words ("the flash at the answer failed"); empty when verified
    std::string detail;  // the numbers behind the reason
};

Verdict verify_block(const BlockState &state);

// Why a solve that did not converge found no answer, where the state shows it: a temperature driven to the
// engine's floor (no temperature in its range meets the specification). Empty when nothing more can be said.
std::string reason_not_converged(const BlockState &state);

// The reason of a solve that did not converge, where its state shows nothing more.
inline constexpr const char *not_converged_reason = "the solve did not converge";

// The verdict on a solve that ended at x: the check above when Newton converged, else the reason the state
// shows, or not_converged_reason.
Verdict check_solution(Flowsheet &sheet, const Eigen::VectorXd &x, bool newton_converged);

// The state of a block at the solver vector x (the block is loaded with it).
BlockState block_state(FlashBlock &block, const Eigen::VectorXd &x);
// The state of block b of a flowsheet at x.
BlockState block_state(Flowsheet &sheet, std::size_t b, const Eigen::VectorXd &x);

}  // namespace kolven::solver
