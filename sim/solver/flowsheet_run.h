// Running a flowsheet file as the kolven command does: lay the flowsheet out, check its degrees of freedom over
// all blocks, then solve and report, sweep one block's specification, or describe the structure. A case file
// of one block takes the functions of case_run.h, which report as that block.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "solver/case_run.h"
#include "solver/flowsheet.h"
#include "solver/flowsheet_report.h"

namespace kolven::solver {

// The flowsheet laid out, its degrees of freedom checked. Throws CaseError for a fix by name that names no
// variable or carries a bad value, DegreesOfFreedomError for a mismatch.
std::unique_ptr<Flowsheet> lay_out_checked(const FlowsheetCase &f);

struct FlowsheetSolution {
    FlowsheetReport report;
    nlohmann::ordered_json json;  // what `kolven solve --json` writes
    bool converged() const { return report.summary.converged; }
};

// Solves every block of the flowsheet at once from the flowsheet's starting point.
FlowsheetSolution solve_flowsheet(const FlowsheetCase &f, std::ostream *log);

// A specification of one block: "BLOCK.temperature" (the block may be left out in a flowsheet of one block).
struct SweepTarget {
    std::size_t block = 0;
    SpecQuantity quantity = SpecQuantity::temperature;
};
// Throws CaseError for an unknown block or a specification the block does not give; nullopt for an unknown
// specification name.
std::optional<SweepTarget> sweep_target(const FlowsheetCase &f, std::string_view spec);

std::vector<SweepRow> sweep_flowsheet(const FlowsheetCase &f, const SweepTarget &target,
                                      const std::vector<double> &values, std::ostream *progress, std::ostream *log);

// Every variable of the flowsheet (held or free before any fix by name) and every equation by name.
BlockNames flowsheet_names(FlowsheetCase f);

// The structure of the flowsheet's system without solving: counts, and for a mismatch the variables and
// equations involved with the Dulmage-Mendelsohn decomposition. `regular` tells whether it can be solved.
struct StructureCheck {
    std::string text;
    bool regular = false;
};
StructureCheck check_structure(const FlowsheetCase &f);

}  // namespace kolven::solver
