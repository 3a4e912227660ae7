// Running a case as the kolven command does: lay the block out, check its degrees of freedom, then solve and
// report, sweep a specification, or list the names. The command and the Python package both call these, so that
// what either reports is the same by construction.
//
// The library and the stand-in keep process-wide state: a process runs one case at a time.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "solver/case_model.h"
#include "solver/flash_block.h"
#include "solver/report.h"
#include "solver/sweep.h"

namespace kolven::solver {

// The fixed variables do not leave a square, structurally regular system; the message names the variables and
// equations involved.
class DegreesOfFreedomError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The case's block, laid out, with its degrees of freedom checked. Throws CaseError for a fix by name that names
// no variable or carries a bad value, DegreesOfFreedomError for a mismatch.
std::unique_ptr<FlashBlock> lay_out_checked(const Case &c);

struct CaseSolution {
    BlockReport report;
    nlohmann::ordered_json json;  // what `kolven solve --json` writes
    bool converged() const { return report.converged; }
};

// Solves the case from the block's starting point. The iteration log goes to `log` (nullptr for none).
CaseSolution solve_case(const Case &c, std::ostream *log);

// "FILE: not converged: STATUS (largest scaled residual R in EQUATION)", followed by ": REASON" when the state
// shows why (verify.h); for a converged solve whose answer the engine does not confirm,
// "FILE: refused: REASON (DETAIL)".
// For a flowsheet the report is its summary over all blocks.
std::string not_converged_message(const std::filesystem::path &file, const BlockReport &report);

// The specification of a sweep by its name (temperature, pressure, pressure_change, vapour_fraction, heat_duty).
std::optional<SpecQuantity> spec_quantity_named(std::string_view name);
// `--spec "NAME": expected temperature, ...`
std::string unknown_spec_message(std::string_view name);

// Sweeps the specification q over values (SI). Throws CaseError when the case does not give q, besides the
// errors of lay_out_checked. Progress lines go to `progress`, iteration logs to `log` (either may be nullptr).
std::vector<SweepRow> sweep_case(const Case &c, SpecQuantity q, const std::vector<double> &values,
                                 std::ostream *progress, std::ostream *log);

// The block's variables (held or free before any fix by name) and equations by name, for writing [fix] entries.
struct BlockNames {
    std::vector<std::string> variables;
    std::vector<bool> fixed;
    std::vector<std::string> equations;
};
BlockNames block_names(Case c);

}  // namespace kolven::solver
